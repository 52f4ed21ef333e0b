/*
 * A group box that shows the motion detection settings through MotionSettingsControl and passes
 * each user change to it. The enabled box and the sensitivity choice save on the user's action and
 * then call showState. showState rereads every value from the control, so a failed save puts the
 * widgets back to the stored values. The camera choice only picks which camera's excluded areas
 * are counted and edited, and the editor opens over a still from the stillOfCamera_ function.
 */
#include "settings/ui/MotionGroup.h"

#include "common/MotionOptions.h"
#include "settings/dialog/MotionSettingsControl.h"
#include "settings/ui/ExcludedAreaEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

MotionGroup::MotionGroup(MotionSettingsControl &control, CameraStill stillOfCamera, QWidget *parent)
    : QGroupBox(QStringLiteral("移动侦测"), parent), control_(control), stillOfCamera_(std::move(stillOfCamera))
{
    setObjectName("motionGroup");
    enabledBox_ = new QCheckBox(QStringLiteral("启用移动侦测"));
    enabledBox_->setObjectName("motionEnabled");
    sensitivityChoice_ = new QComboBox;
    sensitivityChoice_->setObjectName("motionSensitivity");
    sensitivityChoice_->addItems(MotionSettingsControl::sensitivityCaptions());
    cameraChoice_ = new QComboBox;
    cameraChoice_->setObjectName("motionCamera");
    // The choice's index plus one is the camera number that chosenCamera returns, so the items
    // must stay in camera order starting at 1.
    for (int camera = 1; camera <= MotionOptions::cameras; ++camera)
        cameraChoice_->addItem(QStringLiteral("摄像头%1").arg(camera));
    excludedAreasButton_ = new QPushButton(QStringLiteral("屏蔽区域…"));
    excludedAreasButton_->setObjectName("motionExcludedAreas");
    excludedAreasButton_->setAutoDefault(false);
    excludedCount_ = new QLabel;
    excludedCount_->setObjectName("motionExcludedCount");

    auto *layout = new QGridLayout(this);
    layout->addWidget(enabledBox_, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("灵敏度")), 0, 2);
    layout->addWidget(sensitivityChoice_, 0, 3);
    layout->addWidget(cameraChoice_, 1, 0);
    layout->addWidget(excludedAreasButton_, 1, 1);
    layout->addWidget(excludedCount_, 1, 2, 1, 2);
    layout->setColumnStretch(4, 1);

    // clicked and activated fire only on the user's action, so the widget updates made in
    // showState do not trigger another save.
    connect(enabledBox_, &QCheckBox::clicked, this, [this](bool checked) {
        control_.setEnabled(checked);
        showState();
    });
    connect(sensitivityChoice_, &QComboBox::activated, this, [this](int index) {
        control_.setSensitivityIndex(index);
        showState();
    });
    // Switching camera saves nothing; it only recounts the chosen camera's areas.
    connect(cameraChoice_, &QComboBox::activated, this, &MotionGroup::showState);
    connect(excludedAreasButton_, &QPushButton::clicked, this, &MotionGroup::editExcludedAreas);
    showState();
}

int MotionGroup::chosenCamera() const
{
    return cameraChoice_->currentIndex() + 1;
}

// The editor is window-modal but not waited for (no nested event loop):
// its "确定" saves the areas of the camera it was opened for.
void MotionGroup::editExcludedAreas()
{
    const int camera = chosenCamera();
    const QImage still = stillOfCamera_ ? stillOfCamera_(camera) : QImage();
    auto *editor = new ExcludedAreaEditor(camera, control_.excludedAreas(camera), still, this);
    // The editor deletes itself when it closes, so nothing here keeps or frees it.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // camera is captured by value, so the areas go to the camera the editor was opened for even if
    // the choice changes while the editor is open.
    connect(editor, &QDialog::accepted, this, [this, editor, camera] {
        control_.setExcludedAreas(camera, editor->areas());
        showState();
    });
    editor->open();
}

void MotionGroup::showState()
{
    const QSignalBlocker blockEnabled(enabledBox_);
    enabledBox_->setChecked(control_.enabled());
    sensitivityChoice_->setCurrentIndex(control_.sensitivityIndex());
    const qsizetype count = control_.excludedAreas(chosenCamera()).size();
    // Example: three areas give "已屏蔽 3 处", and none gives the not-set text.
    excludedCount_->setText(count ? QStringLiteral("已屏蔽 %1 处").arg(count) : QStringLiteral("未设屏蔽区域"));
}
