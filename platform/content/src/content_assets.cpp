/*
 * Builds a Material from a JSON object, one key at a time in file order; a key left out keeps the
 * Material's own default, and an unknown key is an error.
 */
#include "platform/content/src/content_assets.h"

#include "platform/content/src/content_values.h"
#include "platform/render/rendering.h"

namespace bd {

MaterialPtr readMaterial(const JsonValue& body, const std::string& file, const std::string& name) {
  if (body.type != JsonValue::Type::Object) failAt(file, body.line, "\"material\" must be an object");
  auto material = std::make_shared<Material>();
  material->name = name;
  // The result of readEnum is cast straight to ShaderKind, so these names must stay in step with
  // that enum.
  static const std::vector<std::string> shaders = {"Lit", "Unlit", "Sky", "Gauge"};
  for (auto& [key, v] : body.members) {
    try {
      if (key == "shader")
        material->shader = static_cast<ShaderKind>(readEnum(v, shaders));
      else if (key == "color")
        material->color = readColor(v);
      else if (key == "colorBottom")
        material->colorBottom = readColor(v);
      else if (key == "floats") {
        if (v.type != JsonValue::Type::Object) throw ValueError(v.line, "expected {\"_Name\": number, ...}");
        for (auto& [property, value] : v.members) material->floats[std::string(property)] = readFloat(value);
      } else
        throw ValueError(v.line, "unknown key (shader, color, colorBottom, floats)");
    } catch (const ValueError& e) {
      // The file and the outer key are added here: a bad number inside "floats" is reported under
      // "floats".
      failAt(file, e.line, "material key \"" + std::string(key) + "\": " + e.what());
    }
  }
  return material;
}

}  // namespace bd
