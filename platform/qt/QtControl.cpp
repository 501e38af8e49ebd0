#include "platform/qt/QtControl.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/DialogManager.h"
#include "platform/Resources.h"
#include "platform/qt/QtDialog.h"

namespace platform::qt {

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "&x" marks an access key; "&&" is a plain ampersand.
QString WithoutAccessKeys(QString text) {
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

// An automatic radio button: a click checks it (never unchecks it) and
// unchecks the rest of its group before the click is notified.
class AutoRadio final : public QRadioButton {
 public:
  AutoRadio(const QString& text, QWidget* parent, QtDialog& dialog, QtControl& control)
      : QRadioButton(text, parent), m_dialog(dialog), m_control(control) {
    // Auto-exclusive within a non-exclusive button group of its own radio
    // group: screen readers see a radio button, and the layer alone decides
    // what gets unchecked.
    setAutoExclusive(true);
  }

 protected:
  void nextCheckState() override { m_dialog.ClickRadio(m_control); }

 private:
  QtDialog& m_dialog;
  QtControl& m_control;
};

// The field of a drop-down combo box without CBS_AUTOHSCROLL does not
// scroll: a person's keystroke or paste takes only what still fits in the
// field's width; the program's texts are never cut.
class FieldWidthLimit final : public QValidator {
 public:
  FieldWidthLimit(QLineEdit* field, const QString& previous, const bool& typing)
      : QValidator(field), m_field(field), m_previous(previous), m_typing(typing) {}

  State validate(QString& input, int& pos) const override {
    if (!m_typing || Fits(input) || input.size() <= m_previous.size()) return Acceptable;
    qsizetype inserted = input.size() - m_previous.size();
    const qsizetype start = std::max<qsizetype>(0, pos - inserted);
    while (inserted > 0 && !Fits(input)) {
      input.remove(start + inserted - 1, 1);
      --inserted;
    }
    pos = static_cast<int>(start + inserted);
    return inserted == 0 ? Invalid : Acceptable;
  }

 private:
  bool Fits(const QString& text) const {
    const QMargins margins = m_field->textMargins();
    const int room = m_field->contentsRect().width() - margins.left() - margins.right() - 4;
    return m_field->fontMetrics().horizontalAdvance(text) <= room;
  }

  QLineEdit* m_field;
  const QString& m_previous;
  const bool& m_typing;
};

// While it lives, no accessibility event of one object reaches assistive
// technology; every other event goes on as before.
class QuietAccessible {
 public:
  explicit QuietAccessible(QObject* object) {
    s_quiet = object;
    QAccessible::installUpdateHandler(&Filter);
  }
  ~QuietAccessible() {
    QAccessible::installUpdateHandler(nullptr);
    s_quiet = nullptr;
  }
  QuietAccessible(const QuietAccessible&) = delete;
  QuietAccessible& operator=(const QuietAccessible&) = delete;

 private:
  static void Filter(QAccessibleEvent* event) {
    if (event->object() == s_quiet) return;
    // Qt's own delivery, which runs when no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&Filter);
  }
  static inline QObject* s_quiet = nullptr;
};

// The list is refilled by the window before it opens. While it is open
// the keyboard focus stays in the field, as with the dialog manager's
// drop-down combo box: Up and Down choose the entry above or below and
// show it in the field, Tab and Shift+Tab close the list and move on,
// other keys edit the field; Enter, Escape and F4 close the list.
class DropDownCombo final : public QComboBox {
 public:
  DropDownCombo(QWidget* parent, QtDialog& dialog, QtControl& control)
      : QComboBox(parent), m_dialog(dialog), m_control(control) {
    setEditable(true);
    // A drop-down combo box of the dialog manager never completes what is
    // typed: the text stays as typed.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    lineEdit()->setValidator(new FieldWidthLimit(lineEdit(), m_fieldText, m_typing));
    lineEdit()->installEventFilter(this);
    QObject::connect(lineEdit(), &QLineEdit::textChanged, this,
                     [this](const QString& now) { m_fieldText = now; });
    // What a person types looks its text up in the list, as the arrow
    // keys will start from there; the open list shows the entry found.
    QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& now) {
      const bool open = view()->isVisible();
      m_list.Edited(dialog::FindPrefix(Entries(), now.toStdString()), open, count());
      if (open) ShowInList(m_list.Selected());
    });
    view()->installEventFilter(this);
    view()->window()->installEventFilter(this);
    // An entry chosen while the box has the focus shows selected.
    QObject::connect(this, &QComboBox::activated, this, [this](int index) {
      m_list.Picked(index, count());
      SelectFieldIfFocused();
    });
  }
  // The program or a click selected an entry (or none).
  void Selected(int index) { m_list.Select(index, count()); }
  void Emptied() { m_list.Reset(); }
  void Inserted(int index) { m_list.Inserted(index, count()); }
  void showPopup() override {
    // The window refills the list and the field before it opens; a screen
    // reader would read each step of that (the field emptied, the text
    // put back, a selection grown by a space) as if typed. It reads the
    // open list instead, and the field when the focus comes back to it.
    const QuietAccessible quiet(lineEdit());
    m_control.BeforeDropDown();
    // Opening the list keeps the field's text selected as the window's
    // handler left it.
    bool selected = lineEdit()->hasSelectedText();
    // The opening list looks the field's text up as typing does, and an
    // entry found replaces the text whole.
    const int match = dialog::FindPrefix(Entries(), currentText().toStdString());
    m_list.Opened(match, count());
    if (match >= 0 && currentText() != itemText(match)) {
      setCurrentIndex(match);
      setEditText(itemText(match));
      selected = selected || hasFocus() || lineEdit()->hasFocus();
    }
    QComboBox::showPopup();
    if (selected) lineEdit()->selectAll();
    m_control.AfterDropDown();
  }
  // The box keeps the focus while its list is open. The window's focus
  // counts, active or not (an offscreen window never is).
  void SelectFieldIfFocused() {
    const QWidget* focus = window()->focusWidget();
    if (lineEdit() && (focus == this || focus == lineEdit() || view()->isVisible()))
      lineEdit()->selectAll();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == lineEdit()) {
      // Only a key (typing, pasting) meets the field's width; entries
      // chosen from the list are shown whole.
      if (event->type() != QEvent::KeyPress || m_typing) return false;
      m_typing = true;
      static_cast<QObject*>(lineEdit())->event(event);
      m_typing = false;
      return true;
    }
    if (event->type() != QEvent::KeyPress || !view()->isVisible() || watched == this)
      return QComboBox::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
        if (key->modifiers() & Qt::AltModifier) break;
        Step(key->key() == Qt::Key_Up ? -1 : 1);
        return true;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        hidePopup();
        m_dialog.MoveFocus(key->key() == Qt::Key_Tab);
        return true;
      case Qt::Key_F4:
        if (key->modifiers() & Qt::AltModifier) {
          // Alt+F4 closes the window, open list or not.
          hidePopup();
          QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
          QCoreApplication::sendEvent(window(), &copy);
          return true;
        }
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
        // The field already shows the chosen entry, or what was typed.
        hidePopup();
        return true;
      default:
        if (lineEdit()) {
          QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
          QCoreApplication::sendEvent(lineEdit(), &copy);
          return true;
        }
        break;
    }
    return QComboBox::eventFilter(watched, event);
  }

 private:
  // Up and Down in the closed box choose the entry above or below too.
  void keyPressEvent(QKeyEvent* event) override {
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (arrow && !(event->modifiers() & Qt::AltModifier)) {
      Step(event->key() == Qt::Key_Up ? -1 : 1);
      return;
    }
    QComboBox::keyPressEvent(event);
  }

 private:
  // The entry the list's arrow rule picks, shown in the field.
  void Step(int step) {
    const std::optional<int> index = m_list.Arrow(step < 0, count());
    if (!index) return;
    setCurrentIndex(*index);
    setEditText(itemText(*index));
    if (view()->isVisible()) ShowInList(*index);
    SelectFieldIfFocused();
  }
  void ShowInList(int index) {
    view()->setCurrentIndex(index >= 0 ? model()->index(index, modelColumn()) : QModelIndex());
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i) entries.push_back(itemText(i).toStdString());
    return entries;
  }

  QtDialog& m_dialog;
  QtControl& m_control;
  QString m_fieldText;  // the field's text before the current change
  bool m_typing = false;
  dialog::DropDownList m_list;
};

// A check box that tells a person's click from a check set from outside.
class ClickCheck final : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;
  bool InClick() const { return m_inClick; }

 protected:
  void nextCheckState() override {
    m_inClick = true;
    QCheckBox::nextCheckState();
    m_inClick = false;
  }

 private:
  bool m_inClick = false;
};

// What assistive technology sees of the drive box. Qt's own interface
// names a combo box on Linux by its text, whatever its accessible name;
// ours takes the accessible name (the label before it) and leaves the
// text as the value, and is otherwise the same: the list and the field
// as children, the field as focus child, the list opened by an action.
class DropDownComboAccessible final : public QAccessibleWidget {
 public:
  explicit DropDownComboAccessible(QComboBox* combo)
      : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return Combo()->currentText();
    if (kind == QAccessible::Name && Combo()->accessibleName().isEmpty()) {
      return Combo()->currentText();
    }
    return QAccessibleWidget::text(kind);
  }
  int childCount() const override { return 2; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(Combo()->view());
    if (index == 1) return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child->object() == Combo()->view()) return 0;
    if (child->object() == Combo()->lineEdit()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    QLineEdit* field = Combo()->lineEdit();
    return field->rect().contains(field->mapFromGlobal(QPoint(x, y))) ? child(1) : nullptr;
  }
  // The field has the keyboard focus on the box's behalf.
  QAccessibleInterface* focusChild() const override { return child(1); }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = Combo()->view()->isVisible();
    state.editable = true;
    return state;
  }
  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& action) override {
    if (action != showMenuAction() && action != pressAction()) return;
    if (Combo()->view()->isVisible()) {
      Combo()->hidePopup();
    } else {
      Combo()->showPopup();
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

// The control that names a radio button's group or an edit: a screen
// reader reads it as the LABELLED_BY relation (Orca names a radio's group
// by it when the focus enters the group).
const char* const kCaptionProperty = "ravikCaption";
// Set on a radio button that got the focus from a radio of its own group.
const char* const kEnteredWithinGroupProperty = "ravikEnteredWithinGroup";

QWidget* CaptionOf(const QWidget* widget) {
  return qobject_cast<QWidget*>(widget->property(kCaptionProperty).value<QObject*>());
}

using Relations = QList<QPair<QAccessibleInterface*, QAccessible::Relation>>;

Relations WithCaption(const QWidget* widget, Relations relations, QAccessible::Relation match) {
  QWidget* caption = CaptionOf(widget);
  if (!caption || !(match & QAccessible::Label)) return relations;
  QAccessibleInterface* label = QAccessible::queryAccessibleInterface(caption);
  const bool known = std::any_of(relations.begin(), relations.end(),
                                 [label](const auto& relation) { return relation.first == label; });
  // First: a screen reader takes the first label as the group's name.
  if (label && !known) relations.prepend({label, QAccessible::Label});
  return relations;
}

// A radio button as Qt presents it, with its group's caption as its label.
class RadioAccessible final : public QAccessibleWidget {
 public:
  explicit RadioAccessible(QRadioButton* radio)
      : QAccessibleWidget(radio, QAccessible::RadioButton) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = Radio()->isChecked();
    return state;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled()) names.prepend(toggleAction());
    return names;
  }
  void doAction(const QString& action) override {
    if (action == toggleAction() || action == pressAction()) {
      Radio()->click();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  // Orca says a radio's group whenever the radio has a label and no
  // MEMBER_OF relation names the radio it came from, which Qt's bridge
  // cannot send. So the group's caption is the label only while the focus
  // has not come from a radio of the same group: the group is said once,
  // on entering it.
  Relations relations(QAccessible::Relation match) const override {
    if (widget()->hasFocus() && widget()->property(kEnteredWithinGroupProperty).toBool()) {
      return QAccessibleWidget::relations(match);
    }
    return WithCaption(widget(), QAccessibleWidget::relations(match), match);
  }

 private:
  QRadioButton* Radio() const { return static_cast<QRadioButton*>(widget()); }
};

// An edit as Qt presents it, but its text read in one run of attributes
// over the whole text: Qt's own interface answers an empty run, and Orca
// then drops the last character of what it reads.
class EditAccessible final : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
 public:
  explicit EditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return Edit()->text();
    return QAccessibleWidget::text(kind);
  }
  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind == QAccessible::Value) Edit()->setText(text);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !Edit()->isReadOnly();
    state.readOnly = Edit()->isReadOnly();
    state.selectableText = true;
    return state;
  }
  Relations relations(QAccessible::Relation match) const override {
    return WithCaption(widget(), QAccessibleWidget::relations(match), match);
  }

  // QAccessibleTextInterface
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index == 0 && Edit()->hasSelectedText()) {
      *start = Edit()->selectionStart();
      *end = *start + static_cast<int>(Edit()->selectedText().size());
    }
  }
  int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Edit()->deselect();
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) Edit()->setSelection(start, end - start);
  }
  int cursorPosition() const override { return Edit()->cursorPosition(); }
  void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
  QString text(int start, int end) const override { return Edit()->text().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
  QRect characterRect(int offset) const override {
    // Measured from the start of the field (a text scrolled sideways is
    // not accounted for): screen readers use it to show where they read.
    const QString text = Edit()->text();
    const QFontMetrics metrics = Edit()->fontMetrics();
    const QRect field = Edit()->contentsRect().marginsRemoved(Edit()->textMargins());
    const int x = field.left() + 2 + metrics.horizontalAdvance(text.left(offset));
    const int width = offset < text.size() ? metrics.horizontalAdvance(text.at(offset)) : 1;
    const QRect rect(x, field.center().y() - metrics.height() / 2, width, metrics.height());
    return QRect(Edit()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
  }
  void scrollToSubstring(int start, int) override { Edit()->setCursorPosition(start); }
  QString attributes(int offset, int* start, int* end) const override {
    // One run over the whole text: an edit has one font and colour.
    const int length = characterCount();
    if (offset < 0 || offset > length) {
      *start = *end = -1;
      return {};
    }
    *start = 0;
    *end = length;
    return {};
  }

  // QAccessibleEditableTextInterface: as typing does, so the length limit
  // and the window's notification apply.
  void deleteText(int start, int end) override { replaceText(start, end, QString()); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override {
    Edit()->setSelection(start, end - start);
    Edit()->insert(text);
  }

 private:
  QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
};

// Asked before Qt's own factory (the last installed is asked first). A
// widget may be asked for while it is being constructed, before it is of
// its final class: radios and edits are told by Qt's class, and every
// radio button and edit of this program is one of the layer's.
QAccessibleInterface* AccessibleFor(const QString&, QObject* object) {
  if (auto* combo = dynamic_cast<DropDownCombo*>(object)) return new DropDownComboAccessible(combo);
  if (auto* radio = qobject_cast<QRadioButton*>(object)) return new RadioAccessible(radio);
  if (auto* edit = qobject_cast<QLineEdit*>(object)) return new EditAccessible(edit);
  return nullptr;
}

// The length limit holds for what a person types or pastes: an insertion
// is cut to what still fits; the program's own texts are never cut.
class LengthLimit final : public QValidator {
 public:
  LengthLimit(QObject* parent, const int& limit, const QString& previous,
              const bool& programSetting)
      : QValidator(parent),
        m_limit(limit),
        m_previous(previous),
        m_programSetting(programSetting) {}

  State validate(QString& input, int& pos) const override {
    if (m_programSetting) return Acceptable;
    const qsizetype allowed = std::max<qsizetype>(m_limit, m_previous.size());
    if (input.size() <= allowed) return Acceptable;
    const qsizetype excess = input.size() - allowed;
    const qsizetype start = std::max<qsizetype>(0, pos - excess);
    input.remove(start, excess);
    pos = static_cast<int>(start);
    // Nothing fitted: the keystroke is refused and nothing changes.
    return input == m_previous ? Invalid : Acceptable;
  }

 private:
  const int& m_limit;
  const QString& m_previous;
  const bool& m_programSetting;
};

}  // namespace

QtControl::QtControl(QtDialog& dialog, const ControlTemplate& control, int group,
                     const ControlTemplate* previousLabel)
    : m_dialog(dialog),
      m_template(control),
      m_group(group),
      m_tabStop((control.style & WS_TABSTOP) != 0) {
  const QString text = QString::fromUtf8(control.text ? control.text : "");
  const int x = dialog.DluToPixelsX(control.x);
  const int y = dialog.DluToPixelsY(control.y);
  m_width = dialog.DluToPixelsX(control.cx);
  m_height = dialog.DluToPixelsY(control.cy);
  QString accessibleName = WithoutAccessKeys(text);
  static const bool accessible = (QAccessible::installFactory(&AccessibleFor), true);
  (void)accessible;

  switch (control.kind) {
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text, &dialog);
      button->setAutoDefault(false);
      button->setDefault((control.style & 0xF) == BS_DEFPUSHBUTTON);
      QObject::connect(button, &QPushButton::clicked, &dialog,
                       [this] { m_dialog.Notify(m_template.id, BN_CLICKED); });
      m_widget = button;
      break;
    }
    case ControlKind::RadioButton: {
      auto* radio = new AutoRadio(text, &dialog, dialog, *this);
      dialog.ButtonGroup(group).addButton(radio);
      QObject::connect(radio, &QRadioButton::clicked, &dialog,
                       [this] { m_dialog.Notify(m_template.id, BN_CLICKED); });
      // Clicks and the program's checks are silent; a change heard here
      // came from outside.
      QObject::connect(radio, &QRadioButton::toggled, &dialog,
                       [this](bool checked) { ClickInstead(checked); });
      m_widget = radio;
      break;
    }
    case ControlKind::CheckBox: {
      auto* check = new ClickCheck(text, &dialog);
      check->setTristate(false);
      QObject::connect(check, &QCheckBox::clicked, &dialog,
                       [this] { m_dialog.Notify(m_template.id, BN_CLICKED); });
      QObject::connect(check, &QCheckBox::toggled, &dialog, [this, check](bool checked) {
        if (!check->InClick()) ClickInstead(checked);
      });
      m_widget = check;
      break;
    }
    case ControlKind::GroupBox: {
      auto* frame = new QGroupBox(text, &dialog);
      frame->setFocusPolicy(Qt::NoFocus);
      m_widget = frame;
      break;
    }
    case ControlKind::StaticText: {
      auto* label = new QLabel(&dialog);
      label->setTextFormat(Qt::PlainText);
      label->setText(text);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      m_widget = label;
      break;
    }
    case ControlKind::StaticBitmap: {
      auto* picture = new QLabel(&dialog);
      if (const ImageResource* image = FindBitmapResource(static_cast<UINT>(control.imageId))) {
        QPixmap pixmap;
        pixmap.loadFromData(image->png.data(), static_cast<uint>(image->png.size()), "PNG");
        picture->setPixmap(pixmap);
        // A bitmap control takes the size of its bitmap.
        m_width = pixmap.width();
        m_height = pixmap.height();
      }
      m_widget = picture;
      break;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(&dialog);
      edit->setValidator(new LengthLimit(edit, m_limit, m_editText, m_programSetting));
      QObject::connect(edit, &QLineEdit::textChanged, edit,
                       [this](const QString& now) { m_editText = now; });
      QObject::connect(edit, &QLineEdit::textEdited, &dialog,
                       [this] { m_dialog.Notify(m_template.id, EN_CHANGE); });
      m_widget = edit;
      break;
    }
    case ControlKind::ComboBox: {
      auto* combo = new DropDownCombo(&dialog, dialog, *this);
      m_widget = combo;
      break;
    }
  }

  if ((control.kind == ControlKind::Edit || control.kind == ControlKind::ComboBox) &&
      previousLabel) {
    // A screen reader names an edit by the label in front of it.
    accessibleName = WithoutAccessKeys(QString::fromUtf8(previousLabel->text));
  }
  m_widget->setAccessibleName(accessibleName);
  if (control.description) m_widget->setAccessibleDescription(FromUtf8(control.description));
  m_widget->setFont(dialog.DialogFont());
  if (control.kind == ControlKind::GroupBox || control.kind == ControlKind::StaticText ||
      control.kind == ControlKind::StaticBitmap) {
    m_widget->setFocusPolicy(Qt::NoFocus);
  }
  const int fieldHeight =
      control.kind == ControlKind::ComboBox ? m_widget->sizeHint().height() : m_height;
  m_widget->setGeometry(x, y, m_width, fieldHeight);
  if (control.style & WS_DISABLED) m_widget->setEnabled(false);
}

QtControl::~QtControl() = default;

void QtControl::SetCaption(const QtControl& caption) {
  m_widget->setProperty(kCaptionProperty, QVariant::fromValue<QObject*>(caption.Widget()));
  if (m_template.kind == ControlKind::Edit || m_template.kind == ControlKind::ComboBox) {
    m_widget->setAccessibleName(WithoutAccessKeys(QString::fromStdString(caption.Text())));
  }
}

void QtControl::SelectTextQuietly() {
  QLineEdit* field = qobject_cast<QLineEdit*>(m_widget);
  if (auto* combo = qobject_cast<QComboBox*>(m_widget)) field = combo->lineEdit();
  if (!field) return;
  const QuietAccessible quiet(field);
  field->selectAll();
}

void QtControl::SetEnteredWithinGroup(bool within) {
  m_widget->setProperty(kEnteredWithinGroupProperty, within);
}

void QtControl::SetDescription(const QString& text) {
  m_widget->setAccessibleDescription(text);
}

void QtControl::SetEnabled(bool enabled) {
  m_widget->setEnabled(enabled);
}
bool QtControl::IsEnabled() const {
  return m_widget->isEnabled();
}

void QtControl::SetText(const std::string& utf8) {
  const QString text = FromUtf8(utf8);
  switch (m_template.kind) {
    case ControlKind::Edit: {
      m_programSetting = true;
      static_cast<QLineEdit*>(m_widget)->setText(text);
      // The caret goes to the start, as with the dialog manager's edits.
      static_cast<QLineEdit*>(m_widget)->setCursorPosition(0);
      m_programSetting = false;
      // The dialog manager notifies every program-set text at once.
      m_dialog.Notify(m_template.id, EN_CHANGE);
      break;
    }
    case ControlKind::ComboBox:
      static_cast<QComboBox*>(m_widget)->setEditText(text);
      break;
    case ControlKind::GroupBox:
      static_cast<QGroupBox*>(m_widget)->setTitle(text);
      break;
    case ControlKind::StaticText:
      static_cast<QLabel*>(m_widget)->setText(text);
      break;
    case ControlKind::PushButton:
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
      static_cast<QAbstractButton*>(m_widget)->setText(text);
      break;
    case ControlKind::StaticBitmap:
      break;
  }
}

std::string QtControl::Text() const {
  QString text;
  switch (m_template.kind) {
    case ControlKind::Edit:
      text = static_cast<QLineEdit*>(m_widget)->text();
      break;
    case ControlKind::ComboBox:
      text = static_cast<QComboBox*>(m_widget)->currentText();
      break;
    case ControlKind::GroupBox:
      text = static_cast<QGroupBox*>(m_widget)->title();
      break;
    case ControlKind::StaticText:
      text = static_cast<QLabel*>(m_widget)->text();
      break;
    case ControlKind::PushButton:
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
      text = static_cast<QAbstractButton*>(m_widget)->text();
      break;
    case ControlKind::StaticBitmap:
      break;
  }
  return text.toStdString();
}

void QtControl::SetSize(int cx, int cy) {
  m_width = cx;
  m_height = cy;
  const int height = m_template.kind == ControlKind::ComboBox ? m_widget->sizeHint().height() : cy;
  m_widget->resize(cx, height);
}

void QtControl::RaiseToTop() {
  m_dialog.RaiseInSiblingOrder(*this);
}

int QtControl::GetCheck() const {
  if (auto* button = qobject_cast<QAbstractButton*>(m_widget); button && button->isCheckable()) {
    return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
  }
  return BST_UNCHECKED;
}

void QtControl::SetCheck(int check) {
  if (auto* button = qobject_cast<QAbstractButton*>(m_widget); button && button->isCheckable()) {
    const QSignalBlocker quiet(button);
    if (m_template.kind == ControlKind::RadioButton) m_tabStop = check == BST_CHECKED;
    // A program-set check touches this button alone.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(check == BST_CHECKED);
    button->setAutoExclusive(exclusive);
  }
}

void QtControl::ClickInstead(bool checked) {
  // Assistive technology checks a button with setChecked (AT-SPI's
  // "Toggle"), which is no click: the group would keep two radios checked
  // and the window would never hear of it. Undo it and click instead,
  // after the caller's setChecked is over: the click may open a message box.
  SetCheck(checked ? BST_UNCHECKED : BST_CHECKED);
  QTimer::singleShot(0, m_widget, [this] { Click(); });
}

void QtControl::SetLimit(int chars) {
  m_limit = chars > 0 ? chars : 0x7FFFFFFE;
}

void QtControl::Click() {
  if (auto* button = qobject_cast<QAbstractButton*>(m_widget)) button->click();
}

void QtControl::ResetContent() {
  auto* combo = qobject_cast<QComboBox*>(m_widget);
  if (!combo) return;
  const QSignalBlocker quiet(combo);
  combo->clear();
  combo->clearEditText();
  static_cast<DropDownCombo*>(combo)->Emptied();
}

int QtControl::AddString(const std::string& utf8) {
  auto* combo = qobject_cast<QComboBox*>(m_widget);
  if (!combo) return -1;
  const QSignalBlocker quiet(combo);
  std::vector<std::string> list;
  list.reserve(static_cast<std::size_t>(combo->count()));
  for (int i = 0; i < combo->count(); ++i) list.push_back(combo->itemText(i).toStdString());
  const QString text = FromUtf8(utf8);
  const int index = static_cast<int>(dialog::SortedInsertIndex(list, utf8));
  // Adding to the list leaves the field's text and selection alone.
  const QString field = combo->currentText();
  const int selected = combo->currentIndex();
  combo->insertItem(index, text);
  combo->setCurrentIndex(selected < 0 ? -1 : (selected >= index ? selected + 1 : selected));
  combo->setEditText(field);
  static_cast<DropDownCombo*>(combo)->Inserted(index);
  return index;
}

int QtControl::Count() const {
  auto* combo = qobject_cast<QComboBox*>(m_widget);
  return combo ? combo->count() : 0;
}

int QtControl::SetCurSel(int index) {
  auto* combo = qobject_cast<QComboBox*>(m_widget);
  if (!combo) return -1;
  const QSignalBlocker quiet(combo);
  if (index < 0 || index >= combo->count()) {
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    static_cast<DropDownCombo*>(combo)->Selected(-1);
    return -1;
  }
  combo->setCurrentIndex(index);
  combo->setEditText(combo->itemText(index));
  static_cast<DropDownCombo*>(combo)->Selected(index);
  static_cast<DropDownCombo*>(combo)->SelectFieldIfFocused();
  return index;
}

void QtControl::SetDroppedWidth(int pixels) {
  m_droppedWidth = pixels;
}

void QtControl::SetItemToolTip(int index, const std::string& utf8) {
  if (auto* combo = qobject_cast<QComboBox*>(m_widget)) {
    combo->setItemData(index, FromUtf8(utf8), Qt::ToolTipRole);
  }
}

void QtControl::BeforeDropDown() {
  m_dialog.Notify(m_template.id, CBN_DROPDOWN);
}

void QtControl::AfterDropDown() {
  auto* combo = qobject_cast<QComboBox*>(m_widget);
  if (!combo) return;
  QWidget* popup = combo->view()->window();
  // The open list is at least the dropped width wide, and the program's
  // height covers field and list together.
  const int width = std::max(popup->width(), m_droppedWidth);
  const int listHeight = std::max(combo->height(), m_height - combo->height());
  popup->resize(width, std::min(popup->height(), listHeight));
}

}  // namespace platform::qt
