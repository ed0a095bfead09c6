#pragma once
// The reader's file dialogs: the toolkit's own (the same on every desktop), right to left, with
// Persian labels.

#include <QString>
#include <QStringList>

class QWidget;

namespace tavorin {

// The save dialog with the prompt, the default name and the given types (suffixes, the first the
// default); the chosen full path, or an empty text on cancel.
QString saveFileDialog(QWidget* parent, const QStringList& types, const QString& folder,
                       const QString& defaultName);

// The open dialog with the given name filters ("txt (*.txt)"); the chosen full path, or empty on
// cancel.
QString openFileDialog(QWidget* parent, const QStringList& nameFilters, const QString& folder);

} // namespace tavorin
