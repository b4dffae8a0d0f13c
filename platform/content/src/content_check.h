#pragma once
// Checks content as the game would load it: every file of every content root, with its nested
// templates, references, resources and operation bindings.
#include <functional>
#include <string>
#include <vector>

#include "platform/content/src/content_loader.h"

namespace bd {

struct ContentReport {
  std::vector<std::string> errors;  // one line each: file, line and what is wrong
  int filesChecked = 0;
  bool sound() const { return errors.empty(); }
};

// Kinds of content file with a reader of their own (animator controllers...): the check hands
// such a file's text to its reader, which throws ContentError when it is malformed.
using ContentKindReader = std::function<void(const std::string& text, const std::string& file)>;
void addContentKind(const std::string& kind, ContentKindReader reader);

// Loads every .json (and .png sprite) file of the roots by its resource path, and every scene of
// the scene table, collecting every error instead of stopping at the first.
ContentReport checkContent(ContentResources& resources);

}  // namespace bd
