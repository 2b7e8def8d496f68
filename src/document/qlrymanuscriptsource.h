#pragma once

#include "model/export/manuscriptexport.h"

class QLRYprojectDocument;

// What a project gives its manuscript: its name as the title, the defaults' author name, and
// the chapters of its Chapters view in their order.
ManuscriptExport::Source QLRYmanuscriptSource(QLRYprojectDocument &document);
// The same with chosen chapters, in the order given.
ManuscriptExport::Source QLRYmanuscriptSource(QLRYprojectDocument &document,
                                              const QList<std::shared_ptr<QLRYchapter>> &chapters);
