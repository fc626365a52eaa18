// The dialog "Edit User": an operator's number, name and password, for the operator list.
// It checks nothing beyond the boxes' lengths (the name by what it takes stored); the list
// checks the rest. Kept between showings: the caller fills the boxes each time.
#pragma once

#include <QDialog>

#include <cstdint>

namespace Ui {
class frmEditUser;
}

namespace hall {

struct UniVniTable;

class frmEditUser : public QDialog
{
    Q_OBJECT

public:
    // `uniVni` must outlive the dialog.
    explicit frmEditUser(const UniVniTable &uniVni, QWidget *parent = nullptr);
    ~frmEditUser() override;

    // Fills the boxes: the number as shown, the name as Unicode, the password box empty.
    void SetTexts(const QString &userId, const QString &name);

    QString UserIdText() const;
    // The name as stored (VNI bytes) and the password typed (empty: none typed).
    QByteArray NameBytes() const;
    QByteArray PasswordText() const;

    // 1 after "&OK", 0 after "Cancel" or the window's frame (and before any showing).
    int16_t EditResult() const { return m_editResult; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::frmEditUser *m_ui = nullptr;
    const UniVniTable &m_uniVni;
    int16_t m_editResult = 0;
};

} // namespace hall
