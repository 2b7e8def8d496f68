#pragma once

#include "platform/list.h"
#include "platform/value.h"
#include "platform/paragraphstyle.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The registered defaults, the status list and the named value transformers. The application
// delegate installs them from its class initialisation, before any bound interface loads.
class QLRYdefaults
{
public:
    // Registers the value transformers, then installs the initial values on the shared
    // defaults controller and loads the localisation table. Once per process: later calls do
    // nothing.
    static void initialize();
    static bool isInitialized();

    // Every registered default with its initial value; colours, fonts and paragraph styles as
    // archived data.
    static QMap<QString, qlry::Value> initialValues();

    // The seven transformer names, in the order they are registered.
    static QStringList valueTransformerNames();
    // Registers a fresh instance of each named transformer.
    static void registerValueTransformers();

    // The status list of the "defaultStatusList" resource; empty if it cannot be read.
    static qlry::ListRef defaultStatusList();
    static qlry::ParagraphStyle defaultParagraphStyle();
    // The user's "editorDefaultFont" and "editorDefaultParagraphStyle", decoded (nothing when
    // the stored data is no archived font or style). Decoded once per change of the defaults.
    static qlry::Value editorDefaultFont();
    static qlry::Value editorDefaultParagraphStyle();
    static QByteArray defaultParagraphStyleAsData();

    // Brings the stored "statusList" to entry form and writes it back: plain names become
    // entries with "name" only, entries are copied, and an absent or empty list becomes empty.
    static void convertStatusList();
};
