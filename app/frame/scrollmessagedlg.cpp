#include "app/frame/scrollmessagedlg.h"

#include "app/frame/messageoutput.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString colourOf(QtMsgType level)
{
    switch (level) {
    case QtCriticalMsg:
    case QtFatalMsg:
        return QStringLiteral("Red");
    case QtWarningMsg:
        return QStringLiteral("SaddleBrown");
    case QtDebugMsg:
        return QStringLiteral("Green");
    default:
        return QStringLiteral("Black");
    }
}

// The text is escaped: a diagnostic may quote anything, received data included, and must
// never act as markup in the window.
QString colouredLine(const QString &text, QtMsgType level)
{
    return QStringLiteral("<font color=\"%1\">%2</font>")
        .arg(colourOf(level), text.toHtmlEscaped());
}

} // namespace

ScrollMessageDlg::ScrollMessageDlg(QWidget *parent, const QString &title, const QString &)
    : QDialog(parent), m_title(title)
{
    m_textView = new QTextEdit(this);
    m_textView->setReadOnly(true);

    m_clearButton = new QPushButton(tr("Clear"), this);
    m_clearButton->setFixedWidth(60);
    m_warningsBox = new QCheckBox(tr("Errors and warnings only"), this);
    m_warningsBox->setFixedWidth(220);
    m_errorsBox = new QCheckBox(tr("Errors only"), this);
    m_errorsBox->setFixedWidth(120);
    m_debugBox = new QCheckBox(tr("Debug"), this);
    m_debugBox->setFixedWidth(120);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_clearButton, 2);
    buttons->addWidget(m_warningsBox, 2);
    buttons->addWidget(m_errorsBox, 2);
    buttons->addWidget(m_debugBox, 2);
    buttons->addItem(new QSpacerItem(10, 30, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_textView);
    layout->addLayout(buttons);

    connect(m_clearButton, &QPushButton::clicked, this, &ScrollMessageDlg::clearText);
    connect(m_warningsBox, &QCheckBox::clicked, this, &ScrollMessageDlg::warnText);
    connect(m_errorsBox, &QCheckBox::clicked, this, &ScrollMessageDlg::errText);
    connect(m_debugBox, &QCheckBox::clicked, this, &ScrollMessageDlg::dbgText);
}

ScrollMessageDlg::~ScrollMessageDlg()
{
    forgetMessageWindow(this);
}

bool ScrollMessageDlg::isShown(QtMsgType level, int filterMode) const
{
    switch (level) {
    case QtCriticalMsg:
    case QtFatalMsg:
        return true;
    case QtWarningMsg:
        return filterMode == AllButDebug || filterMode == ErrorsAndWarnings;
    case QtDebugMsg:
        return m_debugShown;
    default:
        return filterMode == AllButDebug;
    }
}

void ScrollMessageDlg::addMsg(const QString &, const QString &line, QtMsgType level)
{
    const QStringList lines = line.split(QLatin1Char('\n'));
    ++m_messageCount;

    if (quint32(m_history.size() + lines.size()) > m_lineLimit) {
        const int drop = qMin(int(m_lineLimit / 3), m_history.size());
        m_history.erase(m_history.begin(), m_history.begin() + drop);
        updateList(m_filterMode);
    }

    if (isShown(level, m_filterMode))
        m_textView->append(colouredLine(line, level));
    for (const QString &l : lines)
        m_history.append({level, colouredLine(l, level)});

    updateTitle();
}

void ScrollMessageDlg::updateList(int filterMode)
{
    m_textView->clear();
    for (const HistoryLine &l : m_history) {
        if (isShown(l.level, filterMode))
            m_textView->append(l.html);
    }
}

void ScrollMessageDlg::warnText()
{
    if (m_warningsBox->isChecked()) {
        m_errorsBox->setChecked(false);
        m_filterMode = ErrorsAndWarnings;
    } else {
        m_filterMode = AllButDebug;
    }
    updateList(m_filterMode);
}

void ScrollMessageDlg::errText()
{
    if (m_errorsBox->isChecked()) {
        m_warningsBox->setChecked(false);
        m_filterMode = ErrorsOnly;
    } else {
        m_filterMode = AllButDebug;
    }
    updateList(m_filterMode);
}

void ScrollMessageDlg::dbgText()
{
    m_debugShown = m_debugBox->isChecked();
    updateList(m_filterMode);
}

void ScrollMessageDlg::clearText()
{
    m_messageCount = 0;
    m_textView->clear();
    m_history.clear();
}

void ScrollMessageDlg::updateTitle()
{
    setWindowTitle(m_title + tr(" < %1 Message(s) >").arg(m_messageCount));
}
