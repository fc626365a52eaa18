// The dialog "Edit User": an operator's number, name and password, and in the later build
// the description, for the operator list.
// It checks nothing beyond the boxes' lengths (the name by what it takes stored); the list
// checks the rest. Kept between showings: the caller fills the boxes each time.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

namespace Ui {
class frmEditUser;
}

namespace hall {

struct UniVniTable;

class frmEditUser : public QDialog
{
    Q_OBJECT

public:
    // `uniVni` must outlive the dialog. With `descriptions` (the later build) it has the box
    // "Description" too.
    explicit frmEditUser(const UniVniTable &uniVni, QWidget *parent = nullptr,
                         bool descriptions = false);
    ~frmEditUser() override;

    // Fills the boxes: the number as shown, the name and description as Unicode, the
    // password box empty.
    void SetTexts(const QString &userId, const QString &name, const QString &description = {});

    QString UserIdText() const;
    // The name as stored (VNI bytes) and the password typed (empty: none typed).
    QByteArray NameBytes() const;
    // The description as stored (VNI bytes); nothing without the box.
    std::optional<QByteArray> DescriptionBytes() const;
    QByteArray PasswordText() const;

    // 1 after "&OK", 0 after "Cancel" or the window's frame (and before any showing).
    int16_t EditResult() const { return m_editResult; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::frmEditUser *m_ui = nullptr;
    const UniVniTable &m_uniVni;
    int16_t m_editResult = 0;
    bool m_descriptions = false;
};

} // namespace hall
