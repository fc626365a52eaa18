// The window "OU".
#include "engine/ui/frmsimou.h"

#include "ui_frmsimou.h"

#include "engine/qman/engine.h"
#include "engine/qman/simulators.h"
#include "engine/queue/halltables.h"
#include "engine/vni/univni.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

namespace hall {

namespace {

// Key indices run 0 to 9 for the digits, 10 for "#" and 11 for erase, so kPadKeys (12) covers them
// all.
constexpr int kDigitKeys = 10; // cmdNum0..9 append their digit
constexpr int kHashKey = 10;   // appends "#"
constexpr int kEraseKey = 11;  // empties the field
constexpr int kPadKeys = 12;
constexpr int kActionKeys = 4;

} // namespace

frmSIMOU::frmSIMOU(QueueEngine &engine, const UniVniTable &uniVni, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ui(new Ui::frmSIMOU), m_engine(engine), m_uniVni(uniVni)
{
    m_ui->setupUi(this);
    // Buttons are found by object name, cmdNum0 to cmdNum11. Each lambda holds its own copy of k,
    // so each button passes its own index.
    for (int k = 0; k < kPadKeys; ++k) {
        auto *button = findChild<QPushButton *>(QStringLiteral("cmdNum%1").arg(k));
        connect(button, &QPushButton::clicked, this, [this, k] { OnDigit(k); });
    }
    for (int a = 0; a < kActionKeys; ++a) {
        auto *button = findChild<QPushButton *>(QStringLiteral("cmdAct%1").arg(a));
        connect(button, &QPushButton::clicked, this, [this, a] { OnAction(a); });
    }
    // The list is refilled on a rebuild only while the window is loaded; a closed window refills
    // on its next show instead.
    connect(&m_engine.seams.tablesRebuilt, &TablesRebuiltHook::Rebuilt, this, [this] {
        if (m_loaded)
            FillCounters();
    });
}

frmSIMOU::~frmSIMOU()
{
    delete m_ui;
}

void frmSIMOU::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_loaded is cleared by closeEvent, so the first show after creation or after a close fills
    // the list again.
    if (!m_loaded) {
        m_loaded = true;
        FillCounters();
    }
}

void frmSIMOU::closeEvent(QCloseEvent *event)
{
    m_loaded = false;
    QWidget::closeEvent(event);
}

void frmSIMOU::FillCounters()
{
    m_ui->lstCounters->clear();
    const HallTables &tables = m_engine.tables;
    // Non-counter objects are skipped, so list rows do not match table indices. Each item instead
    // keeps its QObjects index in UserRole for OnAction.
    for (int16_t q = 0; q < LoadedObjectCount(tables); ++q) {
        const hall::QObject &object = tables.QObjects[q];
        if (!IsCounterType(object.d_Type))
            continue;
        auto *item = new QListWidgetItem(VniToUnicode(m_uniVni, object.d_name), m_ui->lstCounters);
        item->setData(Qt::UserRole, int(q));
    }
    // The first counter is selected so that an action works without choosing one.
    if (m_ui->lstCounters->count() > 0)
        m_ui->lstCounters->setCurrentRow(0);
}

void frmSIMOU::OnDigit(int key)
{
    // Erase and hash are tested first; their indices 11 and 10 also fail key < kDigitKeys, so they
    // never add a digit.
    if (key == kEraseKey)
        m_ui->txtNum->clear();
    else if (key == kHashKey)
        m_ui->txtNum->setText(m_ui->txtNum->text() + QLatin1Char('#'));
    else if (key < kDigitKeys)
        m_ui->txtNum->setText(m_ui->txtNum->text() + QString::number(key));
}

void frmSIMOU::OnAction(int button)
{
    const QListWidgetItem *counter = m_ui->lstCounters->currentItem();
    if (counter == nullptr) {
        QMessageBox::warning(this, windowTitle(), QLatin1String(simtext::kSelectCounter));
        return;
    }
    const QString field = m_ui->txtNum->text();
    int16_t number = 0;
    if (!ReadSimNumber(field, number)) {
        QMessageBox::warning(this, windowTitle(), QLatin1String(simtext::kBadNumber));
        return;
    }
    // The action index and the raw field text go to Mapkey; the parsed number goes to SimulateKey
    // separately.
    const SimKeyResult result =
        SimulateKey(m_engine, static_cast<int16_t>(counter->data(Qt::UserRole).toInt()),
                    Mapkey(button, field), number);
    // A negative ticket leaves both labels showing their previous values.
    if (result.ticket >= 0) {
        m_ui->lblShow0->setText(QString::number(result.ticket));
        m_ui->lblShow1->setText(QString::number(result.waiting));
    }
}

} // namespace hall
