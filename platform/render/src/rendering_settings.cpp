/*
 * Holds a scene's fog, sky and light values and copies them into the engine's shared
 * RenderSettings when the component is enabled. Between enables only the fog switch is pushed
 * through, by toggleFog.
 */
#include "platform/engine.h"
#include "platform/render/rendering.h"

namespace bd {

BD_REGISTER(SceneRenderSettings)
void SceneRenderSettings::describe(Describer<SceneRenderSettings>& d) {
  d.field("fog", &SceneRenderSettings::fog)
      .field("fogColor", &SceneRenderSettings::fogColor)
      .field("fogStart", &SceneRenderSettings::fogStart)
      .field("fogEnd", &SceneRenderSettings::fogEnd)
      .field("skyMaterial", &SceneRenderSettings::skyMaterial)
      .field("lightDirection", &SceneRenderSettings::lightDirection)
      .field("lightColor", &SceneRenderSettings::lightColor)
      .field("ambient", &SceneRenderSettings::ambient)
      .op("ToggleFog", &SceneRenderSettings::toggleFog);
}

// Flips the component's own flag first and copies it out, so a later onEnable writes the toggled
// state and not the old one.
void SceneRenderSettings::toggleFog() {
  fog = !fog;
  engine().renderSettings().fog = fog;
}

void SceneRenderSettings::onEnable() {
  RenderSettings& s = engine().renderSettings();
  s.fog = fog;
  s.fogColor = fogColor;
  s.fogStart = fogStart;
  s.fogEnd = fogEnd;
  s.skyMaterial = skyMaterial;
  // With no sky material the path is cleared, so the name of an earlier sky does not linger.
  s.skyPath = skyMaterial ? skyMaterial->name : std::string();
  s.lightDirection = lightDirection;
  s.lightColor = lightColor;
  s.ambient = ambient;
}

}  // namespace bd
