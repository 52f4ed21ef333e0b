/*
 * A dialog that edits one camera's excluded rectangles on its own ExcludedAreaList copy, which the
 * canvas shares by reference. Every change, whether from the canvas's areasChanged or from the
 * remove and clear buttons, ends in showState. showState refreshes the two buttons, the count text
 * and the canvas. The caller reads areas() after the dialog is accepted, and cancelling discards
 * the copy along with the dialog.
 */
#include "settings/ui/ExcludedAreaEditor.h"

#include "settings/ui/DialogButton.h"
#include "settings/ExcludedAreas.h"
#include "settings/ui/DialogFont.h"
#include "settings/ui/ExcludedAreaCanvas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ExcludedAreaEditor::ExcludedAreaEditor(int camera, const QList<QRectF> &areas, const QImage &still, QWidget *parent)
    : QDialog(parent), areas_(areas)
{
    setObjectName("excludedAreaEditor");
    setWindowTitle(QStringLiteral("屏蔽区域 - 摄像头%1").arg(camera));
    setFont(dialogFont());
    resize(760, 600);

    // areas_ is already constructed from the initialiser list, so the canvas's reference stays
    // valid for as long as the dialog lives. The canvas becomes the dialog's child once the layout
    // takes it.
    canvas_ = new ExcludedAreaCanvas(areas_, still);
    auto *hint = new QLabel(QStringLiteral("按住鼠标左键拖动画出不检测移动的区域；单击一个区域选中它。"));
    hint->setObjectName("excludedAreaHint");
    hint->setWordWrap(true);
    status_ = new QLabel;
    status_->setObjectName("excludedAreaStatus");

    removeButton_ = makeDialogButton("excludedAreaRemove", QStringLiteral("删除"));
    clearButton_ = makeDialogButton("excludedAreaClear", QStringLiteral("清除全部"));
    QPushButton *okButton = makeDialogButton("excludedAreaOk", QStringLiteral("确定"));
    QPushButton *cancelButton = makeDialogButton("excludedAreaCancel", QStringLiteral("取消"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(removeButton_);
    buttons->addWidget(clearButton_);
    buttons->addWidget(status_, 1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(canvas_, 1);
    layout->addLayout(buttons);

    connect(canvas_, &ExcludedAreaCanvas::areasChanged, this, &ExcludedAreaEditor::showState);
    connect(removeButton_, &QPushButton::clicked, this, [this] {
        areas_.removeSelected();
        showState();
    });
    connect(clearButton_, &QPushButton::clicked, this, [this] {
        areas_.clear();
        showState();
    });
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Called once here so the buttons start in step with the initial list; remove starts disabled
    // because nothing is selected yet.
    showState();
}

void ExcludedAreaEditor::showState()
{
    removeButton_->setEnabled(areas_.selected() >= 0);
    clearButton_->setEnabled(!areas_.areas().isEmpty());
    QString status = QStringLiteral("屏蔽区域：%1 个").arg(areas_.areas().size());
    if (areas_.isFull())
        status += QStringLiteral("（每个摄像头最多 %1 个，不能再添加）").arg(mostExcludedAreas);
    status_->setText(status);
    // The canvas is repainted here as well, because the remove and clear buttons change the list
    // without the canvas knowing.
    canvas_->update();
}
