// The object map.
#include "mainapp/ui/objectmapview.h"

#include "engine/bus/bus.h"
#include "engine/queue/halltables.h"
#include "engine/vni/univni.h"
#include "mainapp/mainwindowrules.h"
#include "mainapp/ui/unitpictures.h"
#include "mainapp/ui/unitpicturewidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace hall {

namespace {

// The background of the map canvas; the widget's palette fills it because auto-fill is on.
const QColor kMapBack(0xd8, 0xdc, 0xe2);
const QColor kLineColour(0x50, 0x58, 0x64);
// The online mark alternates between kOnline and kBlinkOff from one status drawing to the next;
// offline units get kBlinkOff alone, drawn in their offline box.
const QColor kOnline(0, 255, 0);
const QColor kBlinkOff(192, 192, 192);
// The PC indicator's colour while the bus activity count is zero; kOnline is used while it is
// non-zero.
const QColor kPcIdle(127, 127, 127);
constexpr int kLineWidth = 2;
// In twips, like every map position here; Pixels converts it when the button is placed.
constexpr QPoint kFormButton{120, 3300}; // under the PC

// Integer division, so any remainder of a twip position is dropped.
QPoint Pixels(QPoint twips)
{
    return twips / kMapTwipsPerPixel;
}

// The corner and the size are converted separately, each one truncated on its own.
QRect Pixels(const QRect &twips)
{
    return {Pixels(twips.topLeft()), twips.size() / kMapTwipsPerPixel};
}

// frmQObjs: the whole map, with the lines of the rows in use drawn on it.
class MapCanvas final : public QWidget
{
public:
    // `rules` is copied, so the canvas keeps the clamped rules it was given.
    MapCanvas(QWidget *parent, const MapRules &rules) : QWidget(parent), m_rules(rules)
    {
        setObjectName(QStringLiteral("frmQObjs"));
        // A fixed size lets the scroll area scroll the map instead of shrinking it to the pane.
        setFixedSize(MapSize(rules) / kMapTwipsPerPixel);
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, kMapBack);
        setPalette(palette);
    }
    // The object count decides which lines MapLineShown lets through; update() only schedules the
    // repaint.
    void SetCount(int count)
    {
        m_count = count;
        update();
    }

protected:
    // Each of the kMapLines lines is drawn only if MapLineShown allows it for the current count;
    // its ends are converted from twips.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(kLineColour, kLineWidth));
        for (int line = 0; line < kMapLines; ++line) {
            if (MapLineShown(line, m_count, m_rules)) {
                const QLine l = MapLine(line);
                p.drawLine(Pixels(l.p1()), Pixels(l.p2()));
            }
        }
    }

private:
    const MapRules m_rules;
    int m_count = 0;
};

// picPC: the PC, its screen lit while the bus carries replies.
class PcWidget final : public QWidget
{
public:
    // m_colour starts as an invalid QColor, so only the pixmap shows until SetActive is called.
    explicit PcWidget(QWidget *parent) : QWidget(parent), m_pixmap(PcPixmap())
    {
        setObjectName(QStringLiteral("picPC"));
        setGeometry(Pixels(kPcPicture));
    }
    void SetActive(bool active)
    {
        m_colour = active ? kOnline : kPcIdle;
        update();
    }
    QColor Colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, m_pixmap);
        // The indicator rectangle is built from its two converted corners, not from Pixels(QRect).
        if (m_colour.isValid())
            p.fillRect(QRect(Pixels(kPcIndicator.topLeft()), Pixels(kPcIndicator.bottomRight())),
                       m_colour);
    }

private:
    QPixmap m_pixmap;
    QColor m_colour;
};

} // namespace

// Clamping pictures to 0..kMapPictures and infoLines to at least 1 sets the counts every later
// loop uses; for example, infoLines 0 becomes 1, so m_lblInfo[0] exists below.
ObjectMapWidget::ObjectMapWidget(HallTables &tables, const Bus &bus, const UniVniTable &uniVni,
                                 QWidget *parent, const MapRules &rules)
    : QWidget(parent), m_tables(tables), m_bus(bus),
      m_uniVni(uniVni), m_rules{std::clamp(rules.pictures, 0, kMapPictures), rules.rows,
                                std::clamp(rules.infoLines, 1, kInfoLines), rules.formButton,
                                rules.busKindsOnly}
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_picture1 = new QScrollArea(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The vertical bar is always shown, so its width is always taken up; PlaceInfoFrame subtracts
    // it.
    m_picture1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_picture1->verticalScrollBar()->setObjectName(QStringLiteral("VScroll1"));
    layout->addWidget(m_picture1);

    auto *canvas = new MapCanvas(m_picture1, m_rules);
    m_frmQObjs = canvas;
    m_picture1->setWidget(canvas);
    m_picPC = new PcWidget(canvas);
    // Mouse presses on the PC are turned into PcPressed in eventFilter.
    m_picPC->installEventFilter(this);
    // Without formButton, m_cmdForm stays null.
    if (m_rules.formButton) {
        m_cmdForm = new QPushButton(QStringLiteral("Form"), canvas);
        m_cmdForm->setObjectName(QStringLiteral("cmdForm"));
        m_cmdForm->move(Pixels(kFormButton));
        connect(m_cmdForm, &QPushButton::clicked, this, &ObjectMapWidget::FormClicked);
    }
    // Each picture is placed at its map rectangle's top-left and reports its own index back
    // through the click handlers.
    for (int i = 0; i < m_rules.pictures; ++i) {
        auto *picture = new UnitPictureWidget(i, canvas);
        picture->move(Pixels(MapPictureRect(i).topLeft()));
        picture->onClick = [this](int index) { ClickPicture(static_cast<int16_t>(index)); };
        picture->onDoubleClick = [this](int index) {
            DoubleClickPicture(static_cast<int16_t>(index));
        };
        // Slots at or past m_rules.pictures stay null; Picture() returns null for them.
        m_pictures[static_cast<size_t>(i)] = picture;
    }

    // The information frame floats over the pane, so it stays put while the map scrolls.
    m_frame1 = new QGroupBox(QStringLiteral("Q-Info"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    // The #Frame1 selector confines the yellow box to the frame itself and keeps it off its
    // buttons and labels.
    m_frame1->setStyleSheet(QStringLiteral("QGroupBox#Frame1 { background-color: rgb(255, 255, "
                                           "192); border: 1px solid gray; margin-top: 6px; }"));
    auto *frameLayout = new QVBoxLayout(m_frame1);
    frameLayout->setSpacing(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    const QString buttonCaptions[2] = {QStringLiteral("x"), QStringLiteral("+")};
    // Button 0 ("x") hides the frame at once. Button 1 ("+") replaces the running countdown with
    // kInfoFramePinned, which Timer1Tick then passes to InfoCountdownTick.
    for (int b = 0; b < 2; ++b) {
        auto *button = new QPushButton(buttonCaptions[b], m_frame1);
        button->setObjectName(QStringLiteral("cmdCloseInf_%1").arg(b));
        button->setFixedSize(22, 20);
        buttons->addWidget(button);
        if (b == 0)
            connect(button, &QPushButton::clicked, m_frame1, &QWidget::hide);
        else
            connect(button, &QPushButton::clicked, this,
                    [this] { m_infoCountdown = kInfoFramePinned; });
    }
    frameLayout->addLayout(buttons);
    // Labels are made only up to the clamped count; the rest of m_lblInfo stays null.
    for (int i = 0; i < m_rules.infoLines; ++i) {
        auto *label = new QLabel(m_frame1);
        label->setObjectName(QStringLiteral("lblInfo_%1").arg(i));
        frameLayout->addWidget(label);
        m_lblInfo[static_cast<size_t>(i)] = label;
    }
    m_lblInfo[0]->setText(QStringLiteral("Waiting:"));
    frameLayout->addStretch();
    // The frame keeps kInfoFrame's size and stays hidden until a click on a picture opens it.
    m_frame1->setFixedSize(Pixels(kInfoFrame).size());
    m_frame1->hide();
}

ObjectMapWidget::~ObjectMapWidget() = default;

// Pictures past the loaded count are hidden. Each loaded one is dressed from its QObjects entry:
// its type and hub id choose the picture, and its number and id are passed along.
void ObjectMapWidget::SetupObjectPictures()
{
    const int16_t count = LoadedObjectCount(m_tables);
    for (int i = 0; i < m_rules.pictures; ++i) {
        UnitPictureWidget *picture = m_pictures[static_cast<size_t>(i)];
        if (i >= count) {
            picture->hide();
            continue;
        }
        const hall::QObject &o = m_tables.QObjects[i];
        picture->Dress(UnitPictureOf(o.d_Type, o.d_Hubid), o.d_Number, o.d_id);
    }
    // This is the same count the canvas draws with, so LineShown agrees with the drawn lines.
    m_lineCount = count;
    static_cast<MapCanvas *>(m_frmQObjs)->SetCount(count);
}

// Only one case is taken. A counter is cleared, then shows the number. Any other type with a
// non-null text position shows the number. A main display shows lines taken from `text`. Any other
// type draws nothing.
void ObjectMapWidget::UpdateQObjectView(int16_t index, DeviceType type, int16_t ticket,
                                        const QByteArray &text)
{
    UnitPictureWidget *picture = Picture(index);
    if (!picture)
        return;
    const QPoint pos = ObjectViewTextPos(type, m_rules);
    if (MapCounter(type, m_rules)) {
        // A counter's picture is cleared before each number, its indicator with it.
        picture->ClearDrawing();
        picture->ShowNumber(ObjectViewText(ticket), pos);
    } else if (!pos.isNull()) {
        picture->ShowNumber(ObjectViewText(ticket), pos);
    } else if (MapMainDisplay(type, m_rules)) {
        picture->ShowDisplayLines(MainDisplayLines(text));
    }
}

// An offline unit gets kBlinkOff in its offline box. An online unit's box alternates colour:
// m_blink starts false, so the first drawing is kBlinkOff, the next kOnline, and so on.
void ObjectMapWidget::DrawQObjectStatus(int16_t index, DeviceType type, bool alive, bool changed,
                                        uint8_t status)
{
    UnitPictureWidget *picture = Picture(index);
    if (!picture)
        return;
    if (!alive) {
        const QRect box = OfflineBox(type, m_rules);
        if (!box.isNull())
            picture->DrawIndicator(box, kBlinkOff);
    } else {
        bool &blink = m_blink[static_cast<size_t>(index)];
        const QRect box = OnlineBox(type, m_rules);
        if (!box.isNull())
            picture->DrawIndicator(box, blink ? kOnline : kBlinkOff);
        // When a printer's status changes, status 1 selects state picture 2; any other status
        // selects 1.
        if (changed && MapPrinter(type, m_rules))
            picture->PaintStatePicture(status == 1 ? 2 : 1);
        // Only online drawings advance the phase; offline ones leave it where it was.
        blink = !blink;
    }
    // Updated on every status drawing for a valid index; an index that Picture rejects returns
    // before this.
    static_cast<PcWidget *>(m_picPC)->SetActive(m_bus.BusActivityCount() != 0);
}

void ObjectMapWidget::Timer1Tick()
{
    // The frame is hidden only when InfoCountdownTick returns true for the countdown and the
    // frame's visibility.
    if (InfoCountdownTick(m_infoCountdown, m_frame1->isVisible()))
        m_frame1->hide();
}

void ObjectMapWidget::ClickPicture(int16_t index)
{
    // The information lines are built with a converter that maps the VNI bytes of names to Unicode
    // through m_uniVni.
    const InfoFrameContent content = InfoFrameFor(
        m_tables, index, [this](const QByteArray &vni) { return VniToUnicode(m_uniVni, vni); },
        m_rules);
    // An empty result leaves the frame and its lines as they were.
    if (content.lines.isEmpty())
        return;
    ShowInfoLines(content.lines);
    // The lines are replaced even when the content does not open the frame. Opening it also places
    // it, raises it above the scroll area beside it, and restarts the countdown.
    if (content.opensFrame) {
        PlaceInfoFrame();
        m_frame1->show();
        m_frame1->raise();
        m_infoCountdown = kInfoFrameSeconds;
    }
}

void ObjectMapWidget::DoubleClickPicture(int16_t index)
{
    // Indexes that are not loaded objects are ignored before QObjects is touched.
    if (!IsLoadedObject(m_tables, index))
        return;
    hall::QObject &o = m_tables.QObjects[index];
    // An offline unit is tried again at the scan's next pass.
    if (!o.Alive)
        o.Active = true;
}

// Both ObjectMapView methods depend on this returning null for negative or out-of-range indexes.
UnitPictureWidget *ObjectMapWidget::Picture(int index) const
{
    return index >= 0 && index < m_rules.pictures ? m_pictures[static_cast<size_t>(index)]
                                                  : nullptr;
}

QColor ObjectMapWidget::PcColour() const
{
    // m_picPC is set only in the constructor, to a PcWidget; this cast depends on that.
    return static_cast<const PcWidget *>(m_picPC)->Colour();
}

bool ObjectMapWidget::Blink(int index) const
{
    // This is bounded by the size of m_blink, not by the picture count.
    return index >= 0 && index < kQObjectSlots && m_blink[static_cast<size_t>(index)];
}

QStringList ObjectMapWidget::InfoLines() const
{
    QStringList lines;
    // Null slots (past infoLines) are skipped. isHidden reads each label's own flag, so the lines
    // are returned even while the frame is hidden.
    for (const QLabel *label : m_lblInfo) {
        if (label && !label->isHidden())
            lines.append(label->text());
    }
    return lines;
}

bool ObjectMapWidget::LineShown(int line) const
{
    // Uses the count that SetupObjectPictures last gave the canvas.
    return MapLineShown(line, m_lineCount, m_rules);
}

bool ObjectMapWidget::eventFilter(::QObject *watched, QEvent *event)
{
    if (watched == m_picPC && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        emit PcPressed(mouse->button(), mouse->modifiers());
        // Returning true consumes the press, so the PC widget never receives it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ObjectMapWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // After a resize the frame is placed again, so it stays inside the narrowed pane.
    PlaceInfoFrame();
}

void ObjectMapWidget::ShowInfoLines(const QStringList &lines)
{
    for (int i = 0; i < m_rules.infoLines; ++i) {
        QLabel *label = m_lblInfo[static_cast<size_t>(i)];
        if (i < lines.size())
            label->setText(lines.at(i));
        // Labels past the given lines are hidden, and lines past infoLines are dropped: 3 lines
        // with 5 labels fill labels 0 to 2 and hide 3 and 4.
        label->setVisible(i < lines.size());
    }
}

void ObjectMapWidget::PlaceInfoFrame()
{
    // Its place on the pane; a narrower pane keeps it inside, at the right edge.
    const QRect place = Pixels(kInfoFrame);
    const int scrollBar = m_picture1->verticalScrollBar()->width();
    // For example, a width of 800 with a 17-pixel bar gives right = 781. A frame at left 600 and
    // 250 wide then moves to min(600, 531) = 531. A result below 0 is clamped to 0; the top never
    // changes.
    const int right = width() - scrollBar - 2;
    m_frame1->move(std::max(0, std::min(place.left(), right - place.width())), place.top());
}

} // namespace hall
