#pragma once

#include "platform/value.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSlider;
class QSpinBox;
class QWidget;

// Keeps controls and keys of the defaults in step, for the windows that edit settings: a
// control shows its key's value, writes each change of its own at once (every keystroke of a
// field, every step of a spin box), and shows what another window stores under the key.
class QLRYdefaultsBinding : public QObject
{
    Q_OBJECT
public:
    explicit QLRYdefaultsBinding(QObject *parent = nullptr);

    void bindCheckBox(QAbstractButton *box, const QString &key);
    void bindSpinBox(QSpinBox *box, const QString &key);
    // The box shows the stored value times the scale (a fraction as a percentage).
    void bindDoubleSpinBox(QDoubleSpinBox *box, const QString &key, double scale = 1.0);
    void bindSlider(QSlider *slider, const QString &key, double scale);
    void bindLineEdit(QLineEdit *field, const QString &key);
    // The stored value is the chosen item's data (a string or a number); a stored value that no
    // item has is shown as an item of its own, so the setting is never changed by showing it.
    void bindComboBox(QComboBox *box, const QString &key);

    // Stores what every control holds now, a spin box's half-typed number included. Keys whose
    // value is unchanged are not written, so they keep following their registered default.
    void commitEditing();
    // Shows every key's stored value again.
    void refresh();

    static qlry::Value value(const QString &key);
    static void setValue(const qlry::Value &value, const QString &key);

signals:
    // A control changed its key (not a change from elsewhere).
    void edited(const QString &key);

private:
    struct Binding
    {
        QPointer<QWidget> control;
        std::function<void()> load;
        std::function<qlry::Value()> read; // what the control holds, nothing for no choice
    };
    void add(const QString &key, QWidget *control, std::function<void()> load, std::function<qlry::Value()> read);
    void store(const QString &key);

    QHash<QString, Binding> m_bindings;
    bool m_loading = false;
};
