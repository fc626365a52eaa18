// One service key of the dispenser simulator, drawn by the program (no picture files): a
// key face with its number, sunk while the mouse holds it, grey when its slot holds no
// service. It reports the modifier keys held when the click ended.
#pragma once

#include <QAbstractButton>

namespace hall {

class ServiceKey final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ServiceKey(QWidget *parent = nullptr);

    // The number on the key face, and whether the slot holds a service.
    void SetFace(int number, bool inUse);
    int Number() const { return m_number; }
    bool InUse() const { return m_inUse; }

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
    Qt::KeyboardModifiers m_modifiers;
};

} // namespace hall
