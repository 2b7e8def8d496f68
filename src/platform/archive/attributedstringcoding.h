#pragma once

#include "platform/richtext/attributedstring.h"

namespace qlry {

class KeyedArchiver;
class KeyedUnarchiver;

// The keys of an attributed string in an archive, for the encodeWithCoder/initWithCoder of
// attributed strings and text-storage classes:
//   "NSString"        the characters: an NSMutableString object when mutableString, else inline;
//   "NSAttributes"    one run: that run's NSDictionary; several runs: an NSMutableArray with one
//                     NSDictionary per distinct attribute dictionary, in order of first use;
//   "NSAttributeInfo" with the array form only: NSMutableData of (run length, index) pairs,
//                     each an unsigned LEB128 number, lengths in UTF-16 units.
// Runs are maximal. An empty string writes "NSString" only.
void encodeAttributedStringKeys(KeyedArchiver &coder, const AttributedString &string, bool mutableString = true);

// Reads the keys above (any of their accepted forms). Raises DecodeError when the characters are
// missing or not a string, when NSAttributes is neither a dictionary nor an array of them, or when
// NSAttributeInfo is malformed (a varint running past the end of the data, an index out of range).
// Runs beyond the end of the text are cut off; runs that stop short of the end, or a missing
// NSAttributeInfo, leave the rest without attributes.
AttributedString decodeAttributedStringKeys(KeyedUnarchiver &coder);
// The characters alone ("NSString"), for readers that need no attributes (an indexer).
QString decodeAttributedStringCharacters(KeyedUnarchiver &coder);

} // namespace qlry
