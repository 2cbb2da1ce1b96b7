#pragma once

// The form of a rack's inner window: menus Add, Panel and Plots, a scroll area with the group
// boxes Watch, Plots and Actions, and the status bar in which the plots show their read-out.

class QAction;
class QGridLayout;
class QGroupBox;
class QMainWindow;
class QMenu;
class QMenuBar;
class QScrollArea;
class QStatusBar;
class QWidget;

class Ui_MainWindowRack
{
public:
    QAction *actionCustomPlot = nullptr;
    QAction *actionExport = nullptr;
    QAction *actionAutoscale = nullptr;
    QWidget *centralwidget = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QGridLayout *gridLayout = nullptr;
    QGroupBox *groupWatch = nullptr;
    QGroupBox *groupPlots = nullptr;
    QGroupBox *groupActions = nullptr;
    QMenuBar *menubar = nullptr;
    QMenu *menuAdd = nullptr;
    QMenu *menuPanel = nullptr;
    QMenu *menuPlots = nullptr;
    QStatusBar *statusbar = nullptr;

    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);
};
