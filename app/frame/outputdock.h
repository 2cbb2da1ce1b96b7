#pragma once

// The Output dock, which holds the message window.

#include "app/frame/TADockWidget.h"

class OutputDockWidget : public TADockWidget
{
    Q_OBJECT
public:
    OutputDockWidget(const QString &name, QWidget *parent = nullptr,
                     Qt::WindowFlags flags = Qt::WindowFlags());
};
