#pragma once

#include <memory>

class QLRYprojectDocument;

// The tutorial project: a small book about Quillory itself, whose views, chapters, scenes,
// characters, places, tasks and smart views each explain the part of the program they are in.
// Identifiers and item dates are fixed, so builds differ at most in what the notes encoding
// stamps itself.
namespace QLRYtutorialProject {

std::shared_ptr<QLRYprojectDocument> make();

} // namespace QLRYtutorialProject
