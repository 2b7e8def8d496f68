/*
 * Ties each key to one control through two closures: load copies the stored value into the
 * control, read turns what the control holds into a Value. Every bind method registers that pair
 * with add, which loads at once, and then connects the control's change signal to store. Edits
 * flow from the signal through store into the defaults; changes made elsewhere arrive through
 * valueChanged and run load. The shared m_loading flag keeps either direction from setting off the
 * other.
 */
#include "qlrydefaultsbinding.h"

#include "platform/userdefaults.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <cmath>

using qlry::Value;

QLRYdefaultsBinding::QLRYdefaultsBinding(QObject *parent) : QObject(parent)
{
    connect(&qlry::UserDefaults::standard(), &qlry::UserDefaults::valueChanged, this, [this](const QString &key) {
        auto it = m_bindings.constFind(key);
        // The control is a QPointer, so a widget that has been destroyed reads as null and its
        // binding is passed over.
        if (it == m_bindings.constEnd() || m_loading || !it->control)
            return;
        m_loading = true;
        it->load();
        m_loading = false;
    });
}

Value QLRYdefaultsBinding::value(const QString &key)
{
    return qlry::UserDefaultsController::shared()->values()->valueForKey(key);
}

void QLRYdefaultsBinding::setValue(const Value &value, const QString &key)
{
    qlry::UserDefaultsController::shared()->values()->setValueForKey(value, key);
}

void QLRYdefaultsBinding::add(const QString &key, QWidget *control, std::function<void()> load,
                              std::function<Value()> read)
{
    // The hash holds one binding per key, so binding a second control to the same key replaces the
    // first.
    m_bindings.insert(key, Binding{control, std::move(load), std::move(read)});
    m_loading = true;
    m_bindings.value(key).load();
    m_loading = false;
}

void QLRYdefaultsBinding::store(const QString &key)
{
    // Loading can alter a value: a spin box limited to 100 shows a stored 500 as 100, and without
    // this check that 100 would be written back.
    if (m_loading)
        return;
    auto it = m_bindings.constFind(key);
    if (it == m_bindings.constEnd() || !it->control)
        return;
    const Value held = it->read();
    if (held.isNothing() || held == value(key))
        return;
    m_loading = true;
    setValue(held, key);
    m_loading = false;
    // Emitted after the flag is cleared, so a slot that stores another bound key still gets that
    // key's control reloaded.
    emit edited(key);
}

void QLRYdefaultsBinding::bindCheckBox(QAbstractButton *box, const QString &key)
{
    add(
        key, box, [box, key] { box->setChecked(value(key).toBool()); },
        [box] { return Value(box->isChecked()); });
    connect(box, &QAbstractButton::toggled, this, [this, key] { store(key); });
}

void QLRYdefaultsBinding::bindSpinBox(QSpinBox *box, const QString &key)
{
    add(
        key, box, [box, key] { box->setValue(int(value(key).toInteger())); },
        [box] { return Value(box->value()); });
    connect(box, &QSpinBox::valueChanged, this, [this, key] { store(key); });
}

void QLRYdefaultsBinding::bindDoubleSpinBox(QDoubleSpinBox *box, const QString &key, double scale)
{
    // With a scale of 100, a stored 0.25 shows as 25, and reading divides it back to 0.25.
    add(
        key, box, [box, key, scale] { box->setValue(value(key).toDouble() * scale); },
        [box, scale] { return Value(box->value() / scale); });
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, key] { store(key); });
}

void QLRYdefaultsBinding::bindSlider(QSlider *slider, const QString &key, double scale)
{
    // Rounds because the product can fall just short: 0.29 * 100 is slightly below 29 in floating
    // point, and a plain cast would give 28.
    add(
        key, slider, [slider, key, scale] { slider->setValue(int(std::lround(value(key).toDouble() * scale))); },
        [slider, scale] { return Value(slider->value() / scale); });
    connect(slider, &QSlider::valueChanged, this, [this, key] { store(key); });
}

void QLRYdefaultsBinding::bindLineEdit(QLineEdit *field, const QString &key)
{
    add(
        key, field,
        [field, key] {
            const QString text = value(key).toString();
            // Setting identical text would still move the cursor to the end of the field.
            if (field->text() != text)
                field->setText(text);
        },
        [field] { return Value(field->text()); });
    connect(field, &QLineEdit::textChanged, this, [this, key] { store(key); });
}

void QLRYdefaultsBinding::bindComboBox(QComboBox *box, const QString &key)
{
    add(
        key, box,
        [box, key] {
            const Value stored = value(key);
            int index = -1;
            for (int i = 0; i < box->count() && index < 0; ++i) {
                const QVariant data = box->itemData(i);
                const bool number = data.typeId() == QMetaType::Double || data.typeId() == QMetaType::Int;
                // Numbers match within a small tolerance, everything else as text; the first match
                // ends the loop.
                if (number ? std::abs(data.toDouble() - stored.toDouble()) < 1e-9 : data.toString() == stored.toString())
                    index = i;
            }
            if (index < 0 && !stored.isNothing()) {
                const QString text = stored.isString() ? stored.toString() : QString::number(stored.toDouble());
                // Adding to an empty box also selects the item and signals, which store ignores
                // because load runs with m_loading set.
                box->addItem(text, stored.isString() ? QVariant(text) : QVariant(stored.toDouble()));
                index = box->count() - 1;
            }
            box->setCurrentIndex(index);
        },
        [box] {
            const QVariant data = box->currentData();
            if (!data.isValid())
                return Value();
            const bool number = data.typeId() == QMetaType::Double || data.typeId() == QMetaType::Int;
            return number ? Value(data.toDouble()) : Value(data.toString());
        });
    connect(box, &QComboBox::currentIndexChanged, this, [this, key] { store(key); });
}

void QLRYdefaultsBinding::commitEditing()
{
    for (auto it = m_bindings.constBegin(); it != m_bindings.constEnd(); ++it) {
        if (!it->control)
            continue;
        // Interpreting the text may already store through the change signal; the store below then
        // finds an equal value and returns.
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(it->control.data()))
            spin->interpretText();
        store(it.key());
    }
}

void QLRYdefaultsBinding::refresh()
{
    m_loading = true;
    for (const Binding &binding : std::as_const(m_bindings))
        if (binding.control)
            binding.load();
    m_loading = false;
}
