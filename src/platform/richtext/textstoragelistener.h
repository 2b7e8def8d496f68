#pragma once

#include "platform/richtext/textrange.h"

#include <functional>
#include <vector>

namespace qlry {

class TextStorage;

// What changed in an editing pass: a bit set of TextStorage::EditedCharacters and
// TextStorage::EditedAttributes, the changed range in the text after the pass and the change
// in length. The range before the pass was {range.location, range.length - changeInLength}.
struct TextStorageEdit {
    unsigned mask = 0;
    TextRange range;
    int changeInLength = 0;
};

// Hears of a storage's editing passes. Registrations end by themselves when either side goes.
class TextStorageListener
{
public:
    TextStorageListener() = default;
    TextStorageListener(const TextStorageListener &) = delete;
    TextStorageListener &operator=(const TextStorageListener &) = delete;
    virtual ~TextStorageListener();

    // At the end of each pass, after the attributes were fixed.
    virtual void textStorageDidProcessEditing(TextStorage &storage, const TextStorageEdit &edit) = 0;
    // The storage is going away; it must not be used from here on.
    virtual void textStorageWillBeDestroyed(TextStorage &) {}

    // Ends every registration this listener holds.
    void stopListeningAll();

private:
    friend class TextStorage;
    std::vector<TextStorage *> m_storages;
};

// A listener that calls a function; keep it as long as the calls are wanted.
class FunctionTextStorageListener : public TextStorageListener
{
public:
    using Function = std::function<void(TextStorage &, const TextStorageEdit &)>;
    explicit FunctionTextStorageListener(Function f) : m_function(std::move(f)) {}
    void textStorageDidProcessEditing(TextStorage &storage, const TextStorageEdit &edit) override
    {
        if (m_function)
            m_function(storage, edit);
    }

private:
    Function m_function;
};

} // namespace qlry
