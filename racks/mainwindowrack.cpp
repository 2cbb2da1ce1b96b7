/*
 * Builds the widget tree of a rack's window in one pass and leaves the pointers in public members
 * for the code that uses the form. setupUi creates the actions first, then the scroll area with
 * its three stacked group boxes, then the menu bar and status bar, and finally calls retranslateUi
 * for the visible texts. retranslateUi dereferences those members, so it is valid only once
 * setupUi has created them.
 */
#include "racks/mainwindowrack.h"

#include "app/frame/scrollareaguard.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSizePolicy>
#include <QStatusBar>
#include <QWidget>

namespace {

// Holds the height at the size hint while the width may vary. The height-for-width flag is carried
// over because setSizePolicy replaces the whole policy and would otherwise drop it.
QSizePolicy preferredFixed(QWidget *widget)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    return policy;
}

} // namespace

void Ui_MainWindowRack::setupUi(QMainWindow *window)
{
    // A name that the caller has already set is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindowRack"));
    window->resize(800, 600);
    window->setFocusPolicy(Qt::TabFocus);
    window->setAcceptDrops(false);
    window->setAutoFillBackground(true);
    window->setDocumentMode(true);
    window->setDockNestingEnabled(true);

    actionCustomPlot = new QAction(window);
    actionCustomPlot->setObjectName(QStringLiteral("actionCustomPlot"));
    actionExport = new QAction(window);
    actionExport->setObjectName(QStringLiteral("actionExport"));
    actionAutoscale = new QAction(window);
    actionAutoscale->setObjectName(QStringLiteral("actionAutoscale"));
    // Comes before setChecked, since only a checkable action has a checked state to show.
    actionAutoscale->setCheckable(true);
    actionAutoscale->setChecked(true);

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    gridLayout_2 = new QGridLayout(centralwidget);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    scrollArea = new QScrollArea(centralwidget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    new ScrollAreaGuard(scrollArea);
    // Created without a parent: setWidget below hands it to the scroll area, which then owns it.
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    // Only a starting geometry: with widgetResizable set, the scroll area fits the contents to its
    // viewport.
    scrollAreaWidgetContents->setGeometry(QRect(0, 0, 779, 536));
    gridLayout = new QGridLayout(scrollAreaWidgetContents);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    groupWatch = new QGroupBox(scrollAreaWidgetContents);
    groupWatch->setObjectName(QStringLiteral("groupWatch"));
    // Watch and Actions stay at their hint height, so spare height in the column goes to Plots in
    // row 1, which keeps its default policy.
    groupWatch->setSizePolicy(preferredFixed(groupWatch));
    gridLayout->addWidget(groupWatch, 0, 0, 1, 1);
    groupPlots = new QGroupBox(scrollAreaWidgetContents);
    groupPlots->setObjectName(QStringLiteral("groupPlots"));
    gridLayout->addWidget(groupPlots, 1, 0, 1, 1);
    groupActions = new QGroupBox(scrollAreaWidgetContents);
    groupActions->setObjectName(QStringLiteral("groupActions"));
    groupActions->setSizePolicy(preferredFixed(groupActions));
    gridLayout->addWidget(groupActions, 2, 0, 1, 1);

    // The contents need their layout before this call, or they would not become visible in the
    // scroll area.
    scrollArea->setWidget(scrollAreaWidgetContents);
    gridLayout_2->addWidget(scrollArea, 0, 0, 1, 1);
    window->setCentralWidget(centralwidget);

    menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    menubar->setGeometry(QRect(0, 0, 799, 21));
    menubar->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    // Raises the bar from the 21 pixels set above to 22.
    menubar->setMinimumSize(QSize(200, 22));
    menubar->setFocusPolicy(Qt::TabFocus);
    menubar->setAcceptDrops(false);
    menubar->setAutoFillBackground(true);
    menubar->setDefaultUp(false);
    // Keeps the menus inside the window even on platforms with a global menu bar, such as macOS.
    menubar->setNativeMenuBar(false);
    menuAdd = new QMenu(menubar);
    menuAdd->setObjectName(QStringLiteral("menuAdd"));
    menuPanel = new QMenu(menubar);
    menuPanel->setObjectName(QStringLiteral("menuPanel"));
    menuPlots = new QMenu(menubar);
    menuPlots->setObjectName(QStringLiteral("menuPlots"));
    menuPlots->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    menuPlots->setFocusPolicy(Qt::ClickFocus);
    window->setMenuBar(menubar);

    statusbar = new QStatusBar(window);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    window->setStatusBar(statusbar);

    // Being a child of the bar does not show a menu in it; its menuAction must be added, and the
    // order of these calls is the order on screen.
    menubar->addAction(menuAdd->menuAction());
    menubar->addAction(menuPanel->menuAction());
    menubar->addAction(menuPlots->menuAction());
    menuAdd->addAction(actionCustomPlot);
    menuPanel->addAction(actionExport);
    menuPlots->addAction(actionAutoscale);

    retranslateUi(window);
}

// Sets texts and creates nothing, so it can run again after a language change. The context string
// is part of the lookup key: if it differs from the translation catalogue, the source text is
// shown.
void Ui_MainWindowRack::retranslateUi(QMainWindow *window)
{
    window->setWindowTitle(QCoreApplication::translate("MainWindowRack", "Instruments"));
    actionCustomPlot->setText(QCoreApplication::translate("MainWindowRack", "Custom plot..."));
    actionExport->setText(QCoreApplication::translate("MainWindowRack", "Export"));
    actionAutoscale->setText(QCoreApplication::translate("MainWindowRack", "Autoscale"));
    groupWatch->setTitle(QCoreApplication::translate("MainWindowRack", "Watch"));
    groupPlots->setTitle(QCoreApplication::translate("MainWindowRack", "Plots"));
    groupActions->setTitle(QCoreApplication::translate("MainWindowRack", "Actions"));
    menuAdd->setTitle(QCoreApplication::translate("MainWindowRack", "Add"));
    menuPanel->setTitle(QCoreApplication::translate("MainWindowRack", "Panel"));
    menuPlots->setTitle(QCoreApplication::translate("MainWindowRack", "Plots"));
}
