#pragma once

// Keeps a main window's dock arrangement across a maximize and the restore that follows.
//
// Qt hands the room a maximized window gains to some docks and takes the room it loses on the
// way back from others, so each maximize and restore pair shifted height from one dock column
// to another until a dock stood at its minimum. The arrangement the window had just before it
// was maximized (or made full screen) is kept; when the window comes back to its normal state
// and the docks are still arranged the same way (the same docks shown, in the same areas,
// tabs and floating states), that arrangement is restored as it was. A dock moved, shown or
// hidden meanwhile keeps the arrangement the operator made.

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>

class QMainWindow;

class NormalArrangement : public QObject
{
    Q_OBJECT
public:
    // Watches `window`, a child of it.
    explicit NormalArrangement(QMainWindow *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // What the arrangement's docks are and where, without their sizes.
    static QString outline(const QMainWindow &window);

private:
    void m_restore();

    QMainWindow *m_window;
    QByteArray m_state;     // the normal arrangement, kept while the window is maximized
    QString m_outline;      // its outline
    QSize m_normalSize;     // the window's size in it
    bool m_restoring = false; // back in the normal state: restore at the next resize
};
