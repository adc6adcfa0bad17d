#pragma once

#include <functional>
#include <memory>

#include <QLineEdit>
#include <QPointer>

class MacMenu;
class QAction;
class QMenu;

// A search field: grey descriptive text while empty, a magnifier that opens the search menu and a
// cancel button. It never clears its text itself; its owner does so on Cancel.
class HISearchField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HISearchField)

public:
    explicit HISearchField(QWidget *parent = nullptr);
    ~HISearchField() override;

    QString Text() const { return text(); }
    // Setting the text in code raises no TextChanged.
    void SetText(const QString &value) { setText(value); }
    QString DescriptiveText() const { return placeholderText(); }
    void SetDescriptiveText(const QString &value) { setPlaceholderText(value); }
    bool CancelButton() const { return m_cancelButton; }
    void SetCancelButton(bool on);
    bool SearchIcon() const { return m_searchIcon; }
    void SetSearchIcon(bool on);
    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);
    // Never null: a wrapper holding no menu when none is attached.
    MacMenu *Menu() const { return m_menu.get(); }
    void SetMenu(const MacMenu *menu);

    // The owner's look at a key before the field takes it: true refuses the key.
    using KeyDownHandler = std::function<bool(const QString &key)>;
    void setKeyDownHandler(KeyDownHandler handler) { m_keyDown = std::move(handler); }

    // The actions behind the magnifier and the cancel button, for tests and styling.
    QAction *searchAction() const { return m_searchAction; }
    QAction *cancelAction() const { return m_cancelAction; }

signals:
    void Open();
    void LostFocus();
    void GotFocus();
    void Cancel();
    void TextAccepted();
    void TextChanged();
    // The menu that holds the chosen item (valid during the signal) and the item's 1-based index.
    void MenuItemSelected(MacMenu *menu, int item);
    // The attached menu is about to show: the owner brings its items' enabled states up to date.
    void MenuAboutToShow();

protected:
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateCancelVisibility();
    void popUpMenu();

    bool m_opened = false;
    bool m_cancelButton = false;
    bool m_searchIcon = false;
    QAction *m_searchAction = nullptr;
    QAction *m_cancelAction = nullptr;
    std::unique_ptr<MacMenu> m_menu;
    KeyDownHandler m_keyDown;
};
