/*
 * A group box for the network camera list. It holds a list widget of NetworkCameraList rows, name
 * and address fields, add, rename, remove and test buttons, and a label that shows a test's
 * picture or its failure. Each edit goes through NetworkCameraList, and when it succeeds, showList
 * rebuilds the widget list from the settings and selects a row. A test runs the supplied test
 * function on a pool thread through QtConcurrent, and testWatcher_ hands the result back on the
 * window's thread to showTestResult. The test button stays disabled while a test runs, so only one
 * test runs at a time.
 */
#include "settings/ui/NetworkCameraGroup.h"

#include "settings/ui/DialogButton.h"
#include "settings/dialog/NetworkCameraList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// The size of the result label, and the box that test pictures are scaled into while keeping their
// aspect ratio.
constexpr QSize thumbnailSize(160, 120);

} // namespace

NetworkCameraGroup::NetworkCameraGroup(NetworkCameraList &list, NetworkCameraTest test, QWidget *parent)
    : QGroupBox(QStringLiteral("网络摄像头(RTSP、HTTP MJPEG 或视频文件，排在USB摄像头之后)"), parent)
    , list_(list)
    , test_(std::move(test))
{
    setObjectName("networkCameraGroup");
    cameraList_ = new QListWidget;
    cameraList_->setObjectName("networkCameraList");
    nameField_ = new QLineEdit;
    nameField_->setObjectName("networkCameraName");
    nameField_->setPlaceholderText(QStringLiteral("例如：门口"));
    addressField_ = new QLineEdit;
    addressField_->setObjectName("networkCameraAddress");
    addressField_->setPlaceholderText(QStringLiteral("rtsp://用户:密码@192.168.1.64:554/stream1"));
    addButton_ = makeDialogButton("networkCameraAdd", QStringLiteral("添加"));
    renameButton_ = makeDialogButton("networkCameraRename", QStringLiteral("改名"));
    removeButton_ = makeDialogButton("networkCameraRemove", QStringLiteral("删除"));
    testButton_ = makeDialogButton("networkCameraTest", QStringLiteral("测试"));
    testResult_ = new QLabel;
    testResult_->setObjectName("networkCameraTestResult");
    // A fixed size keeps a long failure text or a picture from resizing the group.
    testResult_->setFixedSize(thumbnailSize);
    testResult_->setWordWrap(true);
    testResult_->setAlignment(Qt::AlignCenter);
    testResult_->setFrameShape(QFrame::StyledPanel);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("名称")), 0, 0);
    fields->addWidget(nameField_, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("地址")), 1, 0);
    fields->addWidget(addressField_, 1, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {addButton_, renameButton_, removeButton_, testButton_})
        buttons->addWidget(button);
    auto *left = new QVBoxLayout;
    left->addWidget(cameraList_, 1);
    left->addLayout(fields);
    left->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(testResult_, 0, Qt::AlignTop);

    connect(addButton_, &QPushButton::clicked, this, &NetworkCameraGroup::addCamera);
    connect(renameButton_, &QPushButton::clicked, this, &NetworkCameraGroup::renameCamera);
    connect(removeButton_, &QPushButton::clicked, this, &NetworkCameraGroup::removeCamera);
    connect(testButton_, &QPushButton::clicked, this, &NetworkCameraGroup::testCamera);
    connect(cameraList_, &QListWidget::currentRowChanged, this, [this](int row) {
        // list_.camera(-1) returns an empty camera, so losing the selection also empties the name
        // field.
        nameField_->setText(list_.camera(row).name);
        const bool selected = row >= 0;
        renameButton_->setEnabled(selected);
        removeButton_->setEnabled(selected);
        // The test button stays off while a test runs, even if the selection moves.
        testButton_->setEnabled(selected && !testWatcher_.isRunning());
    });
    connect(&testWatcher_, &QFutureWatcher<std::pair<QImage, QString>>::finished, this,
            &NetworkCameraGroup::showTestResult);
    showList(-1);
}

void NetworkCameraGroup::showList(int selectedRow)
{
    // The list is rebuilt whole rather than edited in place, so widget rows always line up with
    // list_ rows.
    cameraList_->clear();
    cameraList_->addItems(list_.rows());
    // A row at or past the count, such as one left over after a removal, selects nothing.
    cameraList_->setCurrentRow(selectedRow < list_.count() ? selectedRow : -1);
    const bool selected = cameraList_->currentRow() >= 0;
    renameButton_->setEnabled(selected);
    removeButton_->setEnabled(selected);
    testButton_->setEnabled(selected && !testWatcher_.isRunning());
}

void NetworkCameraGroup::addCamera()
{
    // A refused or unsaved add keeps both fields, so the operator can correct them.
    if (!list_.add(nameField_->text(), addressField_->text()))
        return;
    // The typed address holds the password: it does not stay on the screen.
    addressField_->clear();
    nameField_->clear();
    // add appends, so the new camera is the last row.
    showList(list_.count() - 1);
}

void NetworkCameraGroup::renameCamera()
{
    const int row = cameraList_->currentRow();
    if (list_.rename(row, nameField_->text()))
        showList(row);
}

void NetworkCameraGroup::removeCamera()
{
    const int row = cameraList_->currentRow();
    if (list_.remove(row))
        showList(std::min(row, list_.count() - 1));
}

// Opens the selected camera once, off the window's thread.
void NetworkCameraGroup::testCamera()
{
    const int row = cameraList_->currentRow();
    // The button's state is not relied on: having no row, no test function or a running test each
    // make this do nothing.
    if (row < 0 || !test_ || testWatcher_.isRunning())
        return;
    testButton_->setEnabled(false);
    testResult_->setPixmap({});
    testResult_->setText(QStringLiteral("正在连接…"));
    // The lambda copies the test function and the camera, so the worker never touches list_ or the
    // settings, which may change while it runs.
    testWatcher_.setFuture(QtConcurrent::run([test = test_, camera = list_.camera(row)] {
        QString failure;
        QImage picture = test(camera, &failure);
        return std::pair<QImage, QString>(std::move(picture), failure);
    }));
}

void NetworkCameraGroup::showTestResult()
{
    // Only whether the picture is null decides success; failure is shown only when the picture is
    // null.
    const auto [picture, failure] = testWatcher_.result();
    if (picture.isNull()) {
        testResult_->setText(QStringLiteral("连接失败：") + failure);
    } else {
        testResult_->setText({});
        testResult_->setPixmap(QPixmap::fromImage(picture.scaled(thumbnailSize, Qt::KeepAspectRatio)));
    }
    // The button is enabled again only if a row is still selected, since the selection may have
    // changed during the test.
    testButton_->setEnabled(cameraList_->currentRow() >= 0);
}
