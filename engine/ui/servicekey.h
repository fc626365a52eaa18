// One service key of the dispenser simulator, drawn by the program (no picture files): a
// key face with its number, sunk while the mouse holds it, grey when its slot holds no
// service. It reports the modifier keys held when the click ended.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace hall {

// The later build's key picture: the simulator's key background (a resource of the
// program) with `number` centred on it.
QPixmap NumberedKeyPicture(int number);

class ServiceKey final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ServiceKey(QWidget *parent = nullptr);

    // The number on the key face, and whether the slot holds a service.
    void SetFace(int number, bool inUse);
    int Number() const { return m_number; }
    bool InUse() const { return m_inUse; }
    // A picture shown in place of the drawn face, the same while the key is held; a null
    // one gives the drawn face back.
    void SetPicture(const QPixmap &picture);
    const QPixmap &Picture() const { return m_picture; }

    QSize sizeHint() const override;

signals:
    // A click ended on the key, with these modifier keys held.
    void Released(Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_number = 0;
    bool m_inUse = false;
    QPixmap m_picture;
    Qt::KeyboardModifiers m_modifiers;
};

} // namespace hall
