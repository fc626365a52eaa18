// The object map, the "System" view of the main windows: the PC and up to 47 unit pictures
// (36 in the configuration program) in rows joined by lines, each showing its kind, number,
// state and latest contents, and the information frame "Q-Info" that a click on a unit
// opens. The map is taller than its pane and scrolls; the frame stays in place over it.
#pragma once

#include "engine/qman/seams.h"
#include "engine/queue/halltables.h"
#include "mainapp/objectmap.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace hall {

class Bus;
class UnitPictureWidget;
struct HallTables;
struct UniVniTable;

class ObjectMapWidget final : public QWidget, public ObjectMapView
{
    Q_OBJECT

public:
    // `tables`, `bus` (its activity count lights the PC) and `uniVni` must outlive the map;
    // `rules` choose the program's map.
    ObjectMapWidget(HallTables &tables, const Bus &bus, const UniVniTable &uniVni,
                    QWidget *parent = nullptr, const MapRules &rules = kMainMapRules);
    ~ObjectMapWidget() override;

    // Dresses the picture of every loaded object (kind, number, colours) and hides the
    // others; a picture whose object changed forgets what it showed. Then the lines of
    // the rows in use (LayoutObjectMap).
    void SetupObjectPictures();

    // ObjectMapView.
    void UpdateQObjectView(int16_t index, DeviceType type, int16_t ticket,
                           const QByteArray &text) override;
    void DrawQObjectStatus(int16_t index, DeviceType type, bool alive, bool changed,
                           uint8_t status) override;

    // The window's one-second tick: the information frame's countdown.
    void Timer1Tick();

    // A click and a double click on picture `index`, as the mouse gives them.
    void ClickPicture(int16_t index);
    void DoubleClickPicture(int16_t index);

    UnitPictureWidget *Picture(int index) const;
    QGroupBox *InfoFrame() const { return m_frame1; }
    QStringList InfoLines() const; // the lines of the frame that are shown
    int16_t InfoCountdown() const { return m_infoCountdown; }
    bool LineShown(int line) const;
    QWidget *PcPicture() const { return m_picPC; }
    QScrollArea *Pane() const { return m_picture1; }
    const MapRules &Rules() const { return m_rules; }
    // The colour of the PC's bus indicator (invalid until the first status drawing).
    QColor PcColour() const;
    // The blink phase of object `index`'s online mark (the colour of its next drawing).
    bool Blink(int index) const;

signals:
    // A mouse button pressed on the PC picture.
    void PcPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // "Form" on the map.
    void FormClicked();

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowInfoLines(const QStringList &lines);
    void PlaceInfoFrame();

    HallTables &m_tables;
    const Bus &m_bus;
    const UniVniTable &m_uniVni;
    const MapRules m_rules;
    QScrollArea *m_picture1 = nullptr;
    QWidget *m_frmQObjs = nullptr;
    QWidget *m_picPC = nullptr;
    QPushButton *m_cmdForm = nullptr;
    std::array<UnitPictureWidget *, 47> m_pictures{};
    // The blink phase of each object; an online unit's first redraw is grey.
    std::array<bool, kQObjectSlots> m_blink{};
    QGroupBox *m_frame1 = nullptr;
    std::array<QLabel *, 24> m_lblInfo{};
    int16_t m_infoCountdown = 0;
    int m_lineCount = 0;
};

} // namespace hall
