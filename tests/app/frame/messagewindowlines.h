#pragma once

// What a message window shows, for the tests of the window and of the message output.

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

// The paragraphs the window shows, as plain text.
inline QStringList visibleLines(QWidget &window)
{
    const QTextDocument *doc = window.findChild<QTextEdit *>()->document();
    QStringList lines;
    if (doc->isEmpty())
        return lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}
