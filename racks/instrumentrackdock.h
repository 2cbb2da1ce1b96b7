#pragma once

// An instrument rack: a dockable panel that the operator fills with live plots of message
// fields, field watches and command buttons. The rack binds every received record to the
// graphs of its message id, keeps the plots' axes following the data, and redraws the plots
// that received points every 50 ms while the rack is shown.

#include "app/frame/TADockWidget.h"
#include "racks/racksettings.h"

#include "model/dravintablerecord.h"
#include "tables/dravintablemodel.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPoint>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class LimitedGraph;
class QCheckBox;
class QDialog;
class QKeyEvent;
class QLineEdit;
class QMainWindow;
class QMenu;
class QXmlStreamReader;
class QTimer;
class QVBoxLayout;
class TreeItem;
class TreeModel;
class TrvCommandButton;
class TrvCustomPlot;
class TrvFieldView;
class Ui_MainWindowRack;

class InstrumentRackDockWidget : public TADockWidget
{
    Q_OBJECT
public:
    // An empty, enabled rack with autoscale on; the replot tick starts with the first plot.
    InstrumentRackDockWidget(const QString &title, QWidget *parent = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~InstrumentRackDockWidget() override;

    // The device tree with which stored bindings are resolved.
    void setTreeModel(TreeModel *model) { treeModel = model; }
    // The history model through which command buttons send (set before any button is made).
    void setHistoryModel(DravinTableModel *model) { historyModel = model; }
    TrvCustomPlot *getSenderPlot() const { return senderPlot; }
    // Names the rack: its object name, the text of its show action, the title of its menu and
    // the dock title, the name followed by " [*]", through which the title and the rack's tab
    // show the unsaved marker ("Power *" while changed, "Power" otherwise).
    void setRackName(const QString &name);

    // Builds the inner window: form, group-box layouts, the "Disable" entry, connections.
    void assembleLayout();

    // A new plot below the others; (re)starts the replot tick. Does not mark the rack.
    TrvCustomPlot *addCustomPlot(CustomPlotSettings settings);
    // Unbinds the plot's graphs and schedules its deletion; marks the rack.
    void removeCustomPlot(TrvCustomPlot *plot);

    // A graph of field `fieldNum` of the item's packet on the plot, styled by the number of
    // graphs in the rack, limited by the plot's point limit and bound; marks the rack. Null
    // when the plot, the item, its packet or the field is missing.
    LimitedGraph *addGraphFromField(TrvCustomPlot *plot, TreeItem *item, uint fieldNum);
    // Resolves a stored binding against the device tree, then addGraphFromField; unresolvable
    // bindings are reported and skipped.
    LimitedGraph *addGraphFromSettings(TrvCustomPlot *plot, CPGraphSettings settings);
    // The rack forgets the graph (and, with its last graph, the binding); marks the rack when
    // the graph was bound.
    void unbindGraph(LimitedGraph *graph);
    // unbindGraph for each of the graphs, in one pass over the bindings.
    void unbindGraphs(const QVector<LimitedGraph *> &graphs);

    // A watch of field `fieldNum` of the item's packet with its caption, above the others'
    // stretch; null when the item's packet lacks the field. Does not mark the rack.
    TrvFieldView *addWatchFromField(TreeItem *item, uint fieldNum);
    // Resolves the stored message against the device tree, then addWatchFromField.
    bool addWatchFromSettings(FieldViewSettings settings, uint fieldId);
    void removeFieldWatch(TrvFieldView *watch);

    // A button sending through the history model (setHistoryModel), counted in the History
    // dock, with the lowest free digit key 0-9 as hot key (none when all ten are taken); marks
    // the rack.
    TrvCommandButton *addCommandButton(CommandButtonSettings settings);
    void removeCommandButton(TrvCommandButton *button);

    // The file the rack was loaded from or last saved to; empty for a rack made in the window.
    // Saving goes back to it, so a rack stays one file whatever the file is called.
    QString fileName() const { return m_fileName; }

    // Writes the rack file (through a temporary file); false when it could not be written.
    bool exportRackToFile(const QString &path);
    void ReadPlotSettingsElement(QXmlStreamReader *reader);
    bool readGraphSettingsElement(QXmlStreamReader *reader, CPGraphSettings *settings);
    bool readButtonSettingsElement(QXmlStreamReader *reader);
    bool readWatchSettingsElement(QXmlStreamReader *reader);

    // Appends one point to the graph and moves the plot's axes (see the replot tick and
    // autoscale rules in the implementation).
    void addPoint2Graph(LimitedGraph *graph, double key, double value);

    // Whether the replot tick draws: the rack is visible and, docked, its tab is in front.
    bool isRackShown() const;

    QString rackPath;  // directory of rack files, ending with "/"
    QMainWindow *rackWindow = nullptr;
    Ui_MainWindowRack *ui = nullptr;
    TreeModel *treeModel = nullptr;
    QPointer<DravinTableModel> historyModel;
    QVBoxLayout *watchLayout = nullptr;
    QVBoxLayout *buttonLayout = nullptr;
    QVBoxLayout *plotLayout = nullptr;
    QList<TrvCustomPlot *> plotList;
    QList<TrvCommandButton *> buttonList;
    QList<TrvFieldView *> watchList;
    TrvCustomPlot *senderPlot = nullptr;
    QDialog *plotDialog = nullptr;  // the last add-plot dialog
    QTimer *replotTimer = nullptr;
    int replotInterval = 50;  // ms
    int replotBudgetMs = 25;  // drawing time one tick may take beyond its first plot
    bool autoscale = true;
    // The editors of the last add-plot dialog.
    QLineEdit *editTitle = nullptr;
    QCheckBox *checkLegend = nullptr;
    QLineEdit *editXName = nullptr;
    QLineEdit *editYName = nullptr;
    QLineEdit *editStorePoints = nullptr;
    QLineEdit *editVisiblePoints = nullptr;
    QList<DravinTableRecord *> buttonQueList;  // records offered for a button; not owned
    TreeItem *pendingItem = nullptr;  // not owned
    uint pendingFieldNum = 0;
    bool rackEnabled = true;
    QAction *actionEnable = nullptr;

    // The plot of every bound graph; its size is the number of graphs in the rack.
    QMap<LimitedGraph *, TrvCustomPlot *> graphPlotMap;
    // The graphs of every binding, one entry per graph.
    QMultiMap<CPGraphSettings, LimitedGraph *> settingsGraphMap;
    // Bindings by message id, one entry per graph added.
    QMultiMap<uint, CPGraphSettings> msgSettingsMap;
    // The hot key of each button.
    QMap<Qt::Key, TrvCommandButton *> hotKeyMap;

signals:
    void signalNewFieldData(QSharedPointer<DravinTableRecord> rec_ptr);

public slots:
    void slotCreateButtonFromQueue();
    void slotCreateButtonFromQueueSubmenu(QMenu *menu, QList<DravinTableRecord *> queList);
    void slotConnectField2GraphSubmenu(QMenu *menu, TreeItem *item, uint fieldNum);
    void importRackFromFile(QString fName);
    // To the rack's file (fileName(), or rackPath + name + ".tir" for a rack that has none);
    // false: asks first, proposing that file.
    void slotExportRackToFile(bool checked);
    // Feeds one received record to the graphs bound to its message id, then to the watches.
    void slotNewData(const QSharedPointer<DravinTableRecord> &rec);
    // Toggles the rack between taking and ignoring records, whatever the argument.
    void slotEnableRack(bool);
    void slotAddWatchFromField();
    void contextMenuRequestPlot(QPoint pos);
    void contextMenuRequestButton(QPoint pos);
    void contextMenuRequestField(QPoint pos);
    void handleTimeoutReplot();
    void slotRemoveCustomPlot();
    void slotRemoveCommandButton();
    void slotRemoveFieldWatch();
    void slotConnectField2Graph();
    void slotAddCustomPlot(bool);
    void slotAddCustomPlotFromDialog();
    void slotAutoscaleChange(bool toggled);

protected:
    // A digit bound to a button clicks it; no key press goes beyond the rack.
    void keyPressEvent(QKeyEvent *key) override;

private:
    void m_unbindPlotGraphs(TrvCustomPlot *plot);
    // The content of an InstrumentRack element, from its start tag to its end tag.
    void m_readRackElement(QXmlStreamReader *reader, const QString &path);

    QString m_fileName;  // see fileName()
    int m_nextReplot = 0;  // index in plotList where the next replot tick starts
    bool m_loadingFile = false;  // importRackFromFile is building the rack
};
