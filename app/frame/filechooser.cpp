#include "app/frame/filechooser.h"

#include <QFileDialog>
#include <QPointer>
#include <QRegularExpression>

namespace {

FileChooser::Chooser &current()
{
    static FileChooser::Chooser chooser;
    return chooser;
}

// The suffix a pattern stands for: ".csv" of "*.csv", ".satnogs.csv" of "*.satnogs.csv";
// empty for a pattern that names no single suffix ("*", "*.c?v", "data.*").
QString patternSuffix(const QString &pattern)
{
    if (!pattern.startsWith(QLatin1String("*.")) || pattern.size() < 3)
        return QString();
    const QString suffix = pattern.mid(1);
    static const QRegularExpression wildcard(QStringLiteral("[*?\\[\\]]"));
    return suffix.contains(wildcard) ? QString() : suffix;
}

QString firstSuffix(const QString &nameFilter)
{
    const QStringList patterns = FileChooser::filterPatterns(nameFilter);
    for (const QString &pattern : patterns) {
        const QString suffix = patternSuffix(pattern);
        if (!suffix.isEmpty())
            return suffix;
    }
    return QString();
}

// A save dialog whose default suffix follows the selected filter: the dialog adds it to a
// typed name without one before it checks for a file to replace.
FileChoice askTypedSave(const FileQuestion &question)
{
    QPointer<QFileDialog> dialog =
        new QFileDialog(question.parent, question.caption, question.start, question.filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const auto follow = [dialog](const QString &nameFilter) {
        // The dialog takes the suffix without its dot.
        dialog->setDefaultSuffix(firstSuffix(nameFilter).mid(1));
    };
    follow(dialog->selectedNameFilter());
    QObject::connect(dialog.data(), &QFileDialog::filterSelected, dialog.data(), follow);
    const int result = dialog->exec();
    // The parent may have gone, and the dialog with it, while the dialog was open.
    if (!dialog)
        return {};
    FileChoice choice;
    if (result == QDialog::Accepted) {
        choice.path = dialog->selectedFiles().value(0);
        choice.filter = dialog->selectedNameFilter();
    }
    delete dialog.data();
    return choice;
}

} // namespace

namespace FileChooser {

FileChoice ask(const FileQuestion &question)
{
    // A copy: the chooser may set another one while it answers.
    const Chooser chooser = current();
    FileChoice choice = chooser ? chooser(question) : askFileDialog(question);
    const QStringList filters = nameFilters(question.filter);
    if (!filters.contains(choice.filter))
        choice.filter = filters.value(0);
    return choice;
}

QString openFileName(QWidget *parent, const QString &caption, const QString &start,
                     const QString &filter)
{
    return ask({FileQuestion::Open, parent, caption, start, filter}).path;
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &start,
                     const QString &filter)
{
    return ask({FileQuestion::Save, parent, caption, start, filter}).path;
}

FileChoice saveTypedFile(QWidget *parent, const QString &caption, const QString &start,
                         const QString &filter)
{
    FileChoice choice = ask({FileQuestion::Save, parent, caption, start, filter, true});
    choice.path = suffixedName(choice.path, filter, choice.filter);
    return choice;
}

QStringList nameFilters(const QString &filter)
{
    return filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
}

QStringList filterPatterns(const QString &nameFilter)
{
    // The patterns are in the last parentheses, or the whole filter has no others.
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = inParentheses.match(nameFilter);
    const QString patterns = match.hasMatch() ? match.captured(1) : nameFilter;
    return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString suffixedName(const QString &name, const QString &filters, const QString &selected)
{
    if (name.isEmpty())
        return name;
    const QStringList all = nameFilters(filters);
    for (const QString &nameFilter : all) {
        const QStringList patterns = filterPatterns(nameFilter);
        for (const QString &pattern : patterns) {
            const QString suffix = patternSuffix(pattern);
            if (!suffix.isEmpty() && name.endsWith(suffix, Qt::CaseInsensitive))
                return name;
        }
    }
    return name + firstSuffix(selected);
}

FileChoice askFileDialog(const FileQuestion &question)
{
    FileChoice choice;
    if (question.kind == FileQuestion::Save && question.typed)
        return askTypedSave(question);
    if (question.kind == FileQuestion::Save) {
        choice.path = QFileDialog::getSaveFileName(question.parent, question.caption,
                                                   question.start, question.filter,
                                                   &choice.filter);
    } else {
        choice.path = QFileDialog::getOpenFileName(question.parent, question.caption,
                                                   question.start, question.filter,
                                                   &choice.filter);
    }
    return choice;
}

Chooser setChooser(Chooser chooser)
{
    Chooser previous = std::move(current());
    current() = std::move(chooser);
    return previous;
}

} // namespace FileChooser
