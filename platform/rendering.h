#pragma once
// Rendering settings the game drives: cameras, materials with named float properties, scene fog,
// the sky material and the target frame rate.
#include <map>
#include <memory>
#include <string>

#include "platform/describe.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace bd {

enum class ShaderKind { Lit, Unlit, Sky, Gauge };

// Materials are shared resources: every renderer that refers to one sees its changes.
class Material {
 public:
  std::string name;
  ShaderKind shader = ShaderKind::Lit;
  Color color;
  Color colorBottom{0.2f, 0.2f, 0.3f, 1};  // the sky gradient's lower colour
  std::map<std::string, float> floats;

  float getFloat(const std::string& property) const;
  // Writes a named float (the gauge reads "_Fill"); recorded in the trace when one listens.
  void setFloat(const std::string& property, float value);
};

class Camera : public Component {
  BD_COMPONENT(Camera)
 public:
  static void describe(Describer<Camera>& d);
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 500.0f;
};

struct RenderSettings {
  bool fog = false;
  Color fogColor{0.7f, 0.8f, 0.9f, 1};
  float fogStart = 30.0f;
  float fogEnd = 140.0f;
  MaterialPtr skyMaterial;
  std::string skyPath;
  Vec3 lightDirection{-0.4f, -1.0f, 0.6f};
  Color lightColor{1, 0.97f, 0.9f, 1};
  Color ambient{0.45f, 0.45f, 0.5f, 1};
};

// Observer of material writes (the trace); set by the engine.
void setMaterialObserver(std::function<void(const Material&, const std::string&, float)> observer);

}  // namespace bd
