#pragma once
// The runner: follows the level path, steers under the player's drag, carries its wealth (value,
// gold stack, gauge, look), applies the trigger rules of the track, crashes, climbs the finish
// stairs and plays the multiplier finales. One class; each behaviour area has its own .cpp:
//   player.cpp           fields, lifecycle, path running and steering
//   player_wealth.cpp    wealth, gold stack, gauge, looks and score texts
//   player_triggers.cpp  the trigger dispatch and the track rules (bars, obstacles, hurdles, gates)
//   player_crash.cpp     the crash outcome
//   player_gamble.cpp    gambling tables, girls and the finish hurdle
//   player_finish.cpp    finish line, stair climb, walk-off and the x20 bonus
//   player_finale.cpp    the multiplier paths and the pool finale
#include <climits>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/describe.h"
#include "platform/input/input.h"
#include "platform/core/path.h"
#include "platform/core/scene.h"
#include "platform/core/tween.h"

namespace bd {

class Animator;
class Rigidbody;
class Camera;
class GameManager;
class UIManager;
class RagDoll;
class SoundManager;

enum class ColliderKind { Box, Capsule };

class Player : public Behaviour {
  BD_COMPONENT(Player)
 public:
  static void describe(Describer<Player>& d);

  // ---- Path running and steering ----
  float Step_angle = 0;  // Rotation of the last turn marker (heading of the last stretch)
  float angle = 0;       // the same, read by the score texts
  Ref<Animator> Anim;
  bool fog = true;
  Color fogColor{0.75f, 0.85f, 0.95f, 1};
  float speed = 5;
  bool isFinish = false;
  float leftRightMax = 2.5f;
  float leftRightMin = -2.5f;
  bool FirstAnimation = true;
  Ref<Rigidbody> rb;
  Ref<Transform> child;  // the visual body: local x is the sideways offset, local rotation the lean
  bool onnd = false;     // while true the body is driven forward every frame
  Ref<Camera> cam;
  int Check_HurdelsRotation = 0;
  bool isMove = true;
  Ref<GameManager> gameManager;
  Ref<RagDoll> ragDoll;
  Ref<UIManager> uIManager;
  Ref<LevelPath> levelPath;
  EndOfPathMode endOfPathMode = EndOfPathMode::Stop;
  float distanceTravelled = 0;
  bool isTurn = false;
  bool isRot = false;

  // ---- Wealth ----
  static constexpr int kTileCap = 145;        // tiles the stack can hold
  static constexpr float kGaugeStep = 0.05f;  // the gauge's move for one step of wealth
  int value = 0;  // running total of the floating score texts
  TemplatePtr Positive;
  TemplatePtr Negative;
  Ref<Transform> Starttext;
  Ref<Transform> Endtext;
  Ref<Transform> PositiveText;
  Ref<Transform> NegativeText;
  Ref<Transform> GoldBartiles_Parent;  // the gold stack: child k (1..145) is the k-th tile
  TemplatePtr particale_GoldBar;
  Ref<Transform> Changeable_Playerparent;  // the five looks, children 0 to 4
  MaterialPtr Power_Mat;                   // the gauge: its "_Fill"
  int GoldTile_Value = 0;
  int Player_Changevalue = 0;  // the wealth value
  bool X2 = false, X3 = false, X4 = false, X5 = false;
  std::vector<Ref<GameObject>> Bars;

  // ---- Track rules ----
  TemplatePtr Money_Particale;
  TemplatePtr hurdleParticale;

  // ---- Multiplier finales ----
  Ref<GameObject> Path_2x, Path_3x, Path_4x, Path_5x, Path4x_2;
  int b = 0;
  int Pool = 0;
  int Pool_Next = 0;
  Ref<GameObject> x20Pool;
  Ref<GameObject> Last_AnimGirls;
  Ref<GameObject> Gauge_Meter;

  // ---- Finish line and stairs ----
  Ref<GameObject> Tiles_Parent;
  TemplatePtr Stepobject;
  Ref<GameObject> StepsParent;
  Ref<GameObject> BarParent;
  Ref<GameObject> Endstair;
  int stairsNo = 0;
  Ref<GameObject> Partner;
  float Downto_Tile = 0.5f;
  float LastMove2xTime = 1.0f;
  Ref<GameObject> Last_Pos;
  Ref<GameObject> Reverse_Pos;
  // Euler offsets of the five x20 fly-around legs; these suit the camera points of Prefabs/FinishArea.
  std::vector<Vec3> LastPos{{20, 180, 0}, {20, 150, 0}, {20, 210, 0}, {30, 180, 0}, {22, 0, 0}};

  // ---- Engine moments ----
  void onCreate() override;
  void onStart() override;
  void onUpdate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  // ---- Path running and steering ----
  void OnPathChanged();
  void On_Drag(const Gesture& gesture);
  void On_dragEnd(const Gesture& gesture);

  // ---- Wealth ----
  void ShiftGauge(float delta);
  void AddGoldTile(int gain);
  void DropGoldTile();
  // Lowers the wealth by one when there is any; true when it did.
  bool LoseWealth();
  void PlayerChange_fun();
  void ReverseAnimation_ChangeablePlayer();
  void PositiveTexPro(int val);
  void NegativeTexPro(int val);
  void Powerup_off();

  // ---- Track rules and crash ----
  void SpawnHitBurst(GameObject& volume, float lift);
  void CrashRunner(ColliderKind collider, float loseDelay);

  // ---- Finish line and stairs ----
  void MoveOn_stairs();
  void stairs_fun(int no, float time, bool isLast);
  void stairsDown();
  void FinsidhLine_TIlesDecrease();

  // ---- Multiplier finales ----
  void Path_2xfun();
  void Path_3xfun();
  void Path_4xfun();
  void Path_5xfun();

 private:
  // The path OnPathChanged listens to; kept apart from levelPath, which the finish line clears.
  Ref<LevelPath> pathListened_;
  // Volumes the runner's body is in, with how many of its colliders overlap each.
  struct Overlap {
    Ref<Collider> volume;
    int contacts = 0;
  };
  std::vector<Overlap> overlaps_;
  std::vector<GameObject*> tagged_;  // a kept list for finding objects by tag in play
  bool bodyEnters(Collider& volume);
  bool bodyLeaves(Collider& volume);
  void forgetLeftVolumes();
  void subscribeTouches();
  void unsubscribeTouches();
  void firstReleaseRule();
  void moveAlongPath();
  // Which look and which run trigger belong to a wealth value (-1 / null: none).
  static int lookOfWealth(int wealth);
  static const char* runTriggerOfWealth(int wealth);
  // Writes the wealth on the looks' gauges when it has changed since the last frame.
  void showWealth();
  int shownWealth_ = INT_MIN;
  void showScoreText(bool positive, int val);
  void endScoreRise(Handle risen, bool positive);

  void enterTurnMarker(GameObject& marker);
  void collectGoldBar(GameObject& bar);
  void hitObstacle(GameObject& obstacle);
  void hitHurdle(GameObject& hurdle);
  void passGoodGate(GameObject& gate);
  void passBadGate(GameObject& gate);
  void lossStep(bool refreshRun);
  void spawnFallingPiece();
  void freezeAndRagdoll(ColliderKind collider);
  void watchTheFall();

  void sitAtTable(GameObject& table);
  void meetGirl(GameObject& girl);
  void hitFinishHurdle(GameObject& hurdle);
  void Neg_Hurdle();
  void Pos_Gamble();
  Sequence Gamblingwait(Ref<GameObject> ob);

  void crossFinishLine(GameObject& line);
  void recordStair(GameObject& stairVolume);
  void ordinaryLanding(int no);
  void topLanding();
  Sequence EndingStep_Generation();
  Sequence WalkLast();
  Sequence PartnerWait(std::string AnimName);
  void Last_20X();
  void Pos_20X();
  TweenRef turnCameraToOffset(int k);
  void flyAroundLeg(int leg);

  void startPath(int multiplier, float fieldOfView, void (*music)(SoundManager&));
  void walkPath(int multiplier);
  Sequence path_2x(int a, Ref<GameObject> Pathh);
  Sequence path_Pool(int a, Ref<GameObject> Pathh);
  Sequence Pool_Parting();
  Sequence path_NextPart(int a, Ref<GameObject> Pathh);
  void walkPass(int* index, Ref<GameObject> Pathh, float moveTime);
  void endFirstPoolWalk();
  void dive();
  Sequence waitingLast();
  void X20Specific_Anim();
};

}  // namespace bd
