#pragma once

// The frame inside every dock: a box whose size hints can be set, by code or through the
// "Change Size Hints" dialog.

#include <QFrame>
#include <QSize>
#include <QString>

class QSpinBox;

class TADock : public QFrame
{
    Q_OBJECT
public:
    TADock(const QString &name, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Stores the size the layout is asked for; -1 x -1 lets the layout choose.
    void setCustomSizeHint(const QSize &size);

public slots:
    // Modal dialog editing the size hint, the minimum size hint, the frame's maximum size and
    // the maximum size of the dock around it. The argument is not used.
    void changeSizeHints(bool checked = false);

private:
    QString m_name;
    QSize m_customSizeHint;
    QSize m_minimumSizeHint;
};

// A spin box from -1 to `max` holding `value`.
QSpinBox *createSpinBox(int value, QWidget *parent, int max);
