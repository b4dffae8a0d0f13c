#pragma once
// A short burst of small pieces: when its object is created it spawns `count` pieces as its
// children (copies of `piece`, or primitive meshes when no template is given) that fly outward
// within a cone around `direction`, fall under `gravity`, tumble, shrink to nothing and are gone
// after `lifetime`. The pieces move in the burst's own space, so a burst parented under a moving
// object travels with it.
//
//   {"type": "Burst", "count": 14, "shape": "Box", "size": [0.12, 0.12, 0.12],
//    "material": "Materials/Gold", "speedMin": 2, "speedMax": 5, "spread": 60, "lifetime": 0.9}
#include <vector>

#include "platform/core/describe.h"
#include "platform/render/rendering.h"
#include "platform/core/scene.h"

namespace bd {

class Burst : public Behaviour {
  BD_COMPONENT(Burst)
 public:
  static void describe(Describer<Burst>& d);

  int count = 12;
  TemplatePtr piece;  // none: a primitive of shape, size, material and color
  MeshShape shape = MeshShape::Box;
  Vec3 size{0.15f};
  MaterialPtr material;
  Color color;
  Vec3 direction{0.0f, 1.0f, 0.0f};  // the cone's axis, in the burst's space
  float spread = 60.0f;              // the cone's half angle, degrees (180: every way)
  float speedMin = 2.0f;
  float speedMax = 5.0f;
  float gravity = 9.81f;  // units per second squared, along the burst's -y
  float spin = 360.0f;    // largest tumbling rate, degrees per second
  float lifetime = 1.0f;  // seconds until the pieces are gone
  bool shrink = true;     // scale down to nothing over the lifetime
  bool destroyWhenDone = false;  // also remove the burst's own object once the pieces are gone

  ~Burst() override;
  void onCreate() override;
  void onUpdate() override;

  // Pieces still flying.
  int livePieces() const;

  // Readies the scene to spawn this many primitive pieces at once without allocating, and keeps
  // piece lists for this many bursts alive at once, of up to `piecesEach` pieces each.
  static void reservePieces(Scene& scene, int count, int bursts = 0, int piecesEach = 0);

 public:
  struct Piece {
    Ref<Transform> transform;
    Vec3 velocity;
    Vec3 spinAxis;
    float spinRate;  // degrees per second
    Vec3 scale;
  };

 private:
  GameObject& makePiece(int index);
  Vec3 launchDirection();
  void finish();

  std::vector<Piece> pieces_;
  float age_ = 0.0f;
  bool done_ = false;
};

}  // namespace bd
