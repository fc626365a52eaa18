// The window "Printer".
#include "engine/ui/frmsimtd.h"

#include "ui_frmsimtd.h"

#include "engine/qman/engine.h"
#include "engine/qman/simulators.h"
#include "engine/queue/halltables.h"
#include "engine/ui/servicekey.h"
#include "engine/vni/univni.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QShowEvent>

namespace hall {

namespace {

// Keys per grid row. Each key row is followed by a row of the slots' names, so the grid alternates
// key rows and name rows.
constexpr int kKeyColumns = 4;
// Style sheet for the name label of a slot past the service count. In-use slots get an empty style
// sheet, which removes it again after a rebuild.
const char kUnusedSlotStyle[] = "background-color: #E0E0E0;";

// Entries for the dispenser list: every dispenser type plus both network printer kinds, silent or
// not.
bool IsDispenserOrPrinter(DeviceType type)
{
    return IsDispenserType(type) || type == DeviceType::NetPrinterSilent ||
           type == DeviceType::NetPrinter;
}

} // namespace

frmSIMTD::frmSIMTD(QueueEngine &engine, const UniVniTable &uniVni, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ui(new Ui::frmSIMTD), m_engine(engine), m_uniVni(uniVni)
{
    // Ties the 16-entry key and name arrays to kSimServiceSlots, so every index from 0 to
    // kSimServiceSlots-1 used here and in Fill stays inside them.
    static_assert(std::tuple_size_v<decltype(m_keys)> == kSimServiceSlots);
    m_ui->setupUi(this);
    for (int i = 0; i < kSimServiceSlots; ++i) {
        auto *key = new ServiceKey(this);
        key->setObjectName(QStringLiteral("imgCmd%1").arg(i));
        auto *name = new QLabel(this);
        name->setObjectName(QStringLiteral("txtSvr%1").arg(i));
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        name->setWordWrap(true);
        // Example: slot 9 goes to key row (9/4)*2 = 4, column 9%4 = 1, and its name goes below it
        // in row 5.
        const int row = (i / kKeyColumns) * 2;
        const int column = i % kKeyColumns;
        m_ui->keyGrid->addWidget(key, row, column, Qt::AlignHCenter);
        m_ui->keyGrid->addWidget(name, row + 1, column);
        // `i` is captured by value, so each key reports its own slot, together with the modifiers
        // held when it was released.
        connect(key, &ServiceKey::Released, this,
                [this, i](Qt::KeyboardModifiers modifiers) { OnKey(i, modifiers); });
        m_keys[i] = key;
        m_names[i] = name;
    }
    // The window refills only while loaded; a closed window refills when it is next shown instead.
    connect(&m_engine.seams.tablesRebuilt, &TablesRebuiltHook::Rebuilt, this, [this] {
        if (m_loaded)
            Fill();
    });
}

frmSIMTD::~frmSIMTD()
{
    delete m_ui;
}

void frmSIMTD::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Repeated shows of a loaded window do not refill it. closeEvent clears the flag, so the next
    // show reads the tables again.
    if (!m_loaded) {
        m_loaded = true;
        Fill();
    }
}

void frmSIMTD::closeEvent(QCloseEvent *event)
{
    m_loaded = false;
    QWidget::closeEvent(event);
}

void frmSIMTD::Fill()
{
    const HallTables &tables = m_engine.tables;
    for (int i = 0; i < kSimServiceSlots; ++i) {
        // Example: with ServiceCount 5, slots 0–4 are in use, and slots 5–15 show their own number
        // i+1 with no name and the unused style.
        const bool inUse = i < tables.ServiceCount;
        const QService &service = tables.QServices[i];
        // A service without a dispenser key keeps the slot's own number and no name.
        const bool named = inUse && service.q_Button != 0;
        m_keys[i]->SetFace(named ? service.q_Number : i + 1, inUse);
        // The later build draws the number on its key background; the picture stays on the
        // key through every press.
        m_keys[i]->SetPicture(named && m_engine.profile.drawnSimulatorKeys
                                  ? NumberedKeyPicture(service.q_Number)
                                  : QPixmap());
        m_names[i]->setText(named ? VniToUnicode(m_uniVni, service.q_Name) : QString());
        m_names[i]->setStyleSheet(inUse ? QString() : QLatin1String(kUnusedSlotStyle));
    }
    // The list is rebuilt from scratch. Each item keeps its QObjects index, which differs from its
    // row once other objects are skipped, and OnKey hands that index to SimulateTicket.
    m_ui->lstPrinter->clear();
    for (int16_t q = 0; q < LoadedObjectCount(tables); ++q) {
        const hall::QObject &object = tables.QObjects[q];
        if (!IsDispenserOrPrinter(object.d_Type))
            continue;
        auto *item = new QListWidgetItem(VniToUnicode(m_uniVni, object.d_name), m_ui->lstPrinter);
        item->setData(Qt::UserRole, int(q));
    }
    // The first dispenser is preselected so a key works at once; with none listed, currentItem
    // stays null and OnKey warns.
    if (m_ui->lstPrinter->count() > 0)
        m_ui->lstPrinter->setCurrentRow(0);
}

void frmSIMTD::OnKey(int slot, Qt::KeyboardModifiers modifiers)
{
    // A click on a slot past the service count does nothing and shows no message.
    if (slot >= m_engine.tables.ServiceCount)
        return;
    const QListWidgetItem *printer = m_ui->lstPrinter->currentItem();
    if (printer == nullptr) {
        QMessageBox::warning(this, windowTitle(), QLatin1String(simtext::kSelectPrinter));
        return;
    }
    // Only Shift alone makes an emergency ticket; Shift with Ctrl gives an ordinary one.
    const bool emergency = modifiers == Qt::ShiftModifier;
    const int16_t number = SimulateTicket(
        m_engine, static_cast<int16_t>(printer->data(Qt::UserRole).toInt()), slot, emergency);
    // A returned 0 is not shown, so Label2 keeps the previous ticket number.
    if (number != 0)
        m_ui->Label2->setText(QString::number(number));
}

} // namespace hall
