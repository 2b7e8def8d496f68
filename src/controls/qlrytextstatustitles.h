#pragma once

#include <QString>

class ZWWordCountingTextStorage;

// The titles of the characters, words and pages buttons under a chapter text. 1500 characters
// make a page; every division is a whole-number one, so an empty text is on page 1 of 1 and a
// text of exactly 1500 characters has 2 pages.
namespace QLRYtextStatusTitles {

inline constexpr int CharactersPerPage = 1500;

// "<length> Characters", with " (<selected>)" for a selection.
QString charactersTitle(int length, int selectionLength);
// "<wordCount> Words" ("---" without a word-counting text), with " (<words in the selection>)".
QString wordsTitle(const ZWWordCountingTextStorage *text, int selectionLocation, int selectionLength);
// "Page <current> of <pages>", with " (<pages of the selection>)".
QString pagesTitle(int length, int selectionLocation, int selectionLength);

} // namespace QLRYtextStatusTitles
