// Buttons: one face of the background area per entity value, hover, press
// and enabled state, a hover face that fades out when the pointer leaves;
// and shift buttons, whose face and command follow the held modifier keys.
#pragma once

#include "VodaActive.h"

#include <QBasicTimer>

#include <array>
#include <functional>

// The frame a button shows: four faces per state (normal, hover, pressed,
// disabled); hover and pressed add up, a disabled button shows face 3.
// Indices that do not fit an int give -1 (the missing-frame placeholder).
int ButtonFaceIndex(int State, bool Enabled, bool Hover, bool Pressed);

class TVodaButton : public TVodaActiveControl {
public:
    explicit TVodaButton(QWidget* Parent = nullptr);

    void EntityChanged(TEntityHolder* Sender) override;

    // One step of the hover fade; the fade timer calls it every 20 ms.
    void FadeTick();
    bool Fading() const { return FFadeTimer.isActive(); }
    int FaceIndex() const;

    static constexpr int FadeInterval = 20;  // ms
    static constexpr int FadeStep = 25;

    int State = 0;
    bool Pressed = false;
    int Fade = 0;  // 0: no fade; otherwise the hover face's weight, 1..255
    bool FadeEnabled = true;

protected:
    void Paint(QPainter& Canvas) override;
    void HoverChanged() override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void timerEvent(QTimerEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void StartFade();
    void StopFade();

    QBasicTimer FFadeTimer;
};

// Which of the four face-and-link pairs (plain, Shift, Ctrl, Alt) a shift
// button uses: each held modifier whose pair the skin gave replaces the
// choice so far, in the order Shift, Ctrl, Alt; the last one wins.
int ShiftChoice(Qt::KeyboardModifiers Modifiers, const std::array<bool, 4>& Given);

class TVodaShiftButton : public TVodaButton {
public:
    explicit TVodaShiftButton(QWidget* Parent = nullptr);
    ~TVodaShiftButton() override;

    void LoadFromXML(const TXMLNode& Element) override;
    // The clock's observer: picks the face and link for the keys held now.
    void TimerChanged(TEntityHolder* Sender);

    std::array<TImagePack*, 4> Faces{};  // plain, Shift, Ctrl, Alt; not owned
    std::array<std::string, 4> Links;
    // Where the held modifiers come from; the desktop's keyboard state
    // unless replaced (tests hold keys this way).
    std::function<Qt::KeyboardModifiers()> ModifierSource;

private:
    TEntityHolder* FTimerHolder = nullptr;
};
