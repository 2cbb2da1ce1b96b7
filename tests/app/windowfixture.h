#pragma once

// A main window on the sample satellite, built the way start-up builds it, for tests of the
// window alone. The working directory must hold the sample resources.

#include "common/configargs.h"
#include "model/dravinconfigdata.h"
#include "model/dravindatamodel.h"
#include "app/mainwindow.h"
#include "model/treemodel.h"

#include <QSharedPointer>
#include <QStringList>

#include <memory>

struct WindowFixture {
    QSharedPointer<DravinConfigData> config;
    QSharedPointer<DravinDataModel> dataModel;
    QSharedPointer<TreeModel> treeModel;
    std::unique_ptr<MainWindow> window;

    // `args`: NAME VALUE pairs as on the command line.
    explicit WindowFixture(const QStringList &args = QStringList())
    {
        config = QSharedPointer<DravinConfigData>(
            new DravinConfigData(QStringLiteral("resources/config.xml")));
        applyArgs(*config, args);
        dataModel = QSharedPointer<DravinDataModel>::create();
        dataModel->loadDevXMLs();
        treeModel = QSharedPointer<TreeModel>(
            new TreeModel(dataModel.data(), config->getKorvelMapList()));
        window = std::make_unique<MainWindow>(MainWindow::CustomSizeHintMap(), config,
                                              treeModel, QSharedPointer<DravinLog>());
    }

    ~WindowFixture()
    {
        window.reset();
        treeModel.reset();
        dataModel.reset();
    }
};
