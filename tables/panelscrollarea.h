#pragma once

// The scroll area of a table dock's side panel. It asks for the panel's whole width (and a
// vertical scroll bar beside it) and the panel's height, but needs no more height than the
// panel's first item: a dock in a crowded column shrinks to its first button and scrolls the
// rest of the panel, instead of raising the window's minimum height beyond the screen.
//
// The wheel scrolls the panel, past its spin boxes and combo boxes (app/frame/scrollareaguard.h).

#include <QScrollArea>

class PanelScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit PanelScrollArea(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_barWidth() const;
};
