#pragma once
// Rendering settings the game drives: cameras, materials with named float properties, scene fog,
// the sky material and the target frame rate.
#include <map>
#include <memory>
#include <string>

#include "platform/core/describe.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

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
  // Writes a named float, untraced: game code writes through Engine::setMaterialFloat, so that the
  // write shows in its engine's trace.
  void setFloat(const std::string& property, float value);
};

class Camera : public Component {
  BD_COMPONENT(Camera)
 public:
  static void describe(Describer<Camera>& d);
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 500.0f;
  // A window narrower than this aspect (width / height) sees as wide as one of this aspect, and
  // more above and below; 0: the vertical field of view holds in every shape.
  float fitAspect = 0.0f;
  // The vertical field of view, in degrees, that a window of this aspect shows.
  float verticalFovFor(float aspect) const;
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

// A scene's look as content gives it: fog, sky and light, copied into the engine's render
// settings each time the component is enabled (a scene or level that brings one sets its look).
class SceneRenderSettings : public Component {
  BD_COMPONENT(SceneRenderSettings)
 public:
  static void describe(Describer<SceneRenderSettings>& d);
  void onEnable() override;
  // Turns the fog on or off (a bindable operation, so a button can show the difference).
  void toggleFog();
  bool fog = false;
  Color fogColor{0.7f, 0.8f, 0.9f, 1};
  float fogStart = 30.0f;
  float fogEnd = 140.0f;
  MaterialPtr skyMaterial;
  Vec3 lightDirection{-0.4f, -1.0f, 0.6f};
  Color lightColor{1, 0.97f, 0.9f, 1};
  Color ambient{0.45f, 0.45f, 0.5f, 1};
};

}  // namespace bd

namespace bd {

class LevelPath;

enum class MeshShape { Box, Sphere, Capsule, Cylinder, Plane, Road };

// A primitive mesh drawn with a material. size is the box's extents, the sphere's and cylinder's
// diameter (x) and height (y), the plane's x and z; a road follows `path` with width size.x.
class MeshRenderer : public Component {
  BD_COMPONENT(MeshRenderer)
 public:
  static void describe(Describer<MeshRenderer>& d);
  MeshShape shape = MeshShape::Box;
  Vec3 size{1.0f};
  Vec3 offset{0.0f};  // local offset of the mesh from the object
  MaterialPtr material;
  Color color;  // vertex colour, multiplied with the material colour
  Ref<LevelPath> path;
  bool visible = true;
};

// World-space text (floating score texts); faces the camera when billboard is set.
class TextMesh : public Component {
  BD_COMPONENT(TextMesh)
 public:
  static void describe(Describer<TextMesh>& d);
  std::string text;
  Color color;
  float size = 1.0f;  // height of a line in world units
  bool billboard = true;
  // A billboard that would leave the view is drawn slid back inside it (score texts near an edge).
  bool keepOnScreen = false;
  // Drawn before the text (a sign before an amount the game writes).
  std::string prefix;
};

}  // namespace bd
