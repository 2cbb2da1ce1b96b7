#pragma once

#include "model/dravinconfigdatacontainer.h"

#include <QDate>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class QDialog;
class QTableWidget;
class QTableWidgetItem;

// The application's parameters: named text values with a description, sorted into groups,
// read from "resources/config.xml", overridable for the run by NAME VALUE pairs on the command
// line, looked up by case-insensitive name. Also owns the Parameters dialog, in which the
// operator edits values while the program runs; accepted changes are announced with
// `parmChanged` and written back to the file.
class DravinConfigData : public QObject
{
    Q_OBJECT
public:
    typedef QMap<QString, QSharedPointer<DravinConfigDataContainer>> ParamMap;

    // Creates the empty dialog and reads the configuration file at `path`; a missing or broken
    // file leaves the store empty or partly filled. Needs a QApplication (the dialog).
    explicit DravinConfigData(const QString &path, QObject *parent = nullptr);
    ~DravinConfigData() override;

    // Reads one configuration file into the store. Returns 0, -10 (empty path), -20 (missing or
    // unreadable file, or a Parameter before Config) or -30 (XML error); the messages go to
    // standard output. What was read before a failure stays.
    int fromXMLFile(const QString &path);

    // Writes the store to `path` atomically: the file values of all parameters read from a file
    // (command-line values are not written, see DravinConfigDataContainer). A failure leaves the
    // old file and reports the critical message "Can't create file <path>".
    void saveToFile(const QString &path);

    // The value of the parameter, the name compared ignoring case; a null QString when there is
    // no such parameter. While the dialog has an edit of it open (also while `parmChanged` is
    // being emitted for an accepted dialog) the value from before the edit.
    QString getParameter(const QString &name) const;
    bool existParameter(const QString &name) const;

    // Applies command-line NAME VALUE pairs (argv[1] argv[2], argv[3] argv[4], ...; an unpaired
    // last argument is ignored) for this run, then refills the dialog's tables.
    void appendFromArgs(int argc, char **argv);

    // Every value of the list parameters KorvelMap, DeviceDesc and InstrumentRack (exact
    // spelling), in file order and then command-line order.
    const QStringList &getKorvelMapList() const { return korvelMapList; }
    const QStringList &getDeviceDescList() const { return deviceDescList; }
    const QStringList &getInstrumentRackList() const { return instrumentRackList; }

    // Parameters dialog.
    void populateConfigDialog();
    QDialog *configDialog() const { return dialog; }
    void populateParamsTable(ParamMap &map);
    void populateSwitchers();
    int updateFromDialog();
    void discardUserParamsChanges();
    void closeAndUpdateDlg();

signals:
    // A parameter got a new value in the dialog; `name` as held by the parameter.
    void parmChanged(QString name, QString value);

public slots:
    void groupConfigSelectorChanged();
    void paramValueChanged(QTableWidgetItem *item);
    void dlgCloseAccept();
    void dlgCloseReject();

private:
    void m_addParameter(const QString &group, const QString &name, const QString &value,
                        const QString &description);
    void m_appendToList(const QString &name, const QString &value);
    void m_keepAcceptedEdits();

    quint32 configVer = 0;
    QDate configDate;
    QStringList korvelMapList;
    QStringList deviceDescList;
    QStringList instrumentRackList;
    QDialog *dialog = nullptr;
    QTableWidget *groupsTable = nullptr;
    QTableWidget *paramsTable = nullptr;
    ParamMap params;                  // lower-case name -> parameter
    QMap<QString, ParamMap> groups;   // group name -> its parameters by lower-case name
    QMap<QString, DravinConfigDataContainer> pendingEdits; // lower-case name -> before the edit
    bool dialogBuilt = false;
};
