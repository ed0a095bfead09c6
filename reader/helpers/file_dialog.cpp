/*
 * Both dialogs are built on the stack, share setUp for their common look and end in chosen, which
 * runs them modally and returns the path. What differs between saving and opening is set in
 * between.
 */
#include "reader/helpers/file_dialog.h"

#include "reader/helpers/qt_text.h"

#include <QFileDialog>

namespace tavorin {

namespace {
void setUp(QFileDialog& d, const QString& folder) {
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setLayoutDirection(Qt::RightToLeft);
    d.setLabelText(QFileDialog::FileName, ui("نام فايل"));
    d.setDirectory(folder);
}
QString chosen(QFileDialog& d) {
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().front();
}
} // namespace

QString saveFileDialog(QWidget* parent, const QStringList& types, const QString& folder,
                       const QString& defaultName) {
    QFileDialog d(parent);
    setUp(d, folder);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setWindowTitle(ui("نام فايل"));
    QStringList filters;
    for (const QString& t : types)
        filters << QStringLiteral("%1 (*.%1)").arg(t);
    d.setNameFilters(filters);
    d.setDefaultSuffix(types.value(0));
    // The suffix follows the filter picked: with types txt and html, "html (*.html)" has index 1
    // and gives html. A filter not in the list has index -1 and falls back to the first type.
    QObject::connect(&d, &QFileDialog::filterSelected, &d, [&d, filters, types](const QString& f) {
        d.setDefaultSuffix(types.value(int(filters.indexOf(f)), types.value(0)));
    });
    d.selectFile(defaultName);
    return chosen(d);
}

QString openFileDialog(QWidget* parent, const QStringList& nameFilters, const QString& folder) {
    QFileDialog d(parent);
    setUp(d, folder);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setLabelText(QFileDialog::Accept, ui("انتخاب"));
    d.setNameFilters(nameFilters);
    return chosen(d);
}

} // namespace tavorin
