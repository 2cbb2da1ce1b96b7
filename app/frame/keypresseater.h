#pragma once

// Application-wide key filter: swallows the backquote key in every window.

#include <QObject>

class KeyPressEater : public QObject
{
    Q_OBJECT
public:
    explicit KeyPressEater(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signalKeyRepeatLast();
};
