// The side panel's scroll area and the wheel: over the panel the wheel scrolls it, and a spin
// box, date-time edit or combo box there takes wheel steps only while it has the focus, whether
// it was in the panel from the start or placed there later.

#include "tables/panelscrollarea.h"
#include "common/widgettestmain.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

class TestPanelScrollArea : public QObject
{
    Q_OBJECT
private slots:
    void wheelStepsOnlyAFocusedControl_data();
    void wheelStepsOnlyAFocusedControl();
};

namespace {

// A control with its value, of one of the kinds the wheel steps.
QWidget *makeControl(const QString &kind, QWidget *parent)
{
    if (kind == QLatin1String("spin box")) {
        auto *spin = new QSpinBox(parent);
        spin->setRange(0, 10);
        spin->setValue(5);
        return spin;
    }
    if (kind == QLatin1String("date-time edit"))
        return new QDateTimeEdit(QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC), parent);
    auto *combo = new QComboBox(parent);
    combo->addItems({"a", "b", "c"});
    combo->setCurrentIndex(1);
    return combo;
}

QVariant valueOf(const QWidget *control)
{
    if (auto *spin = qobject_cast<const QSpinBox *>(control))
        return spin->value();
    if (auto *edit = qobject_cast<const QDateTimeEdit *>(control))
        return edit->dateTime();
    return qobject_cast<const QComboBox *>(control)->currentIndex();
}

void roll(QWidget *control, int steps)
{
    const QPointF at(control->rect().center());
    QWheelEvent wheel(at, QPointF(control->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, 120 * steps),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &wheel);
}

} // namespace

void TestPanelScrollArea::wheelStepsOnlyAFocusedControl_data()
{
    QTest::addColumn<QString>("kind");
    // "set": in the panel when the area takes it; "added": made in the shown panel;
    // "nested": made in a box that is itself added to the shown panel afterwards.
    QTest::addColumn<QString>("placed");
    for (const char *kind : {"spin box", "date-time edit", "combo box"}) {
        for (const char *placed : {"set", "added", "nested"})
            QTest::addRow("%s, %s", kind, placed) << kind << placed;
    }
}

void TestPanelScrollArea::wheelStepsOnlyAFocusedControl()
{
    QFETCH(QString, kind);
    QFETCH(QString, placed);
    QWidget window;
    auto *windowLayout = new QVBoxLayout(&window);
    auto *area = new PanelScrollArea(&window);
    windowLayout->addWidget(area);
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    for (int i = 0; i < 12; ++i)
        layout->addWidget(new QPushButton(QStringLiteral("above %1").arg(i), panel));
    QWidget *control = placed == QLatin1String("set") ? makeControl(kind, panel) : nullptr;
    if (control)
        layout->addWidget(control);
    for (int i = 0; i < 12; ++i)
        layout->addWidget(new QPushButton(QStringLiteral("below %1").arg(i), panel));
    area->setWidget(panel);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (placed == QLatin1String("added")) {
        control = makeControl(kind, panel);
        layout->insertWidget(12, control);
    } else if (placed == QLatin1String("nested")) {
        auto *box = new QGroupBox;
        auto *boxLayout = new QHBoxLayout(box);
        control = makeControl(kind, box);
        boxLayout->addWidget(control);
        layout->insertWidget(12, box);
    }
    QTRY_VERIFY(control->isVisible());
    QScrollBar *bar = area->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    const QVariant before = valueOf(control);
    bar->setValue(bar->maximum() / 2);
    const int middle = bar->value();
    roll(control, -1);
    QCOMPARE(valueOf(control), before);
    QVERIFY(bar->value() > middle);
    roll(control, 2);
    QCOMPARE(valueOf(control), before);
    QVERIFY(bar->value() < middle);

    QApplication::setActiveWindow(&window);
    control->setFocus();
    QTRY_VERIFY(control->hasFocus());
    const int scrolled = bar->value();
    roll(control, -1);
    QVERIFY(valueOf(control) != before);
    QCOMPARE(bar->value(), scrolled);
    // Nor does the wheel give a control the focus.
    QCOMPARE(control->focusPolicy(), Qt::StrongFocus);
}

DRAVIN_WIDGET_TEST_MAIN(TestPanelScrollArea)
#include "tst_panelscrollarea.moc"
