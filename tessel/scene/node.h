#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/core/timer.h"
#include "tessel/core/vector.h"
#include "tessel/math/affine_transform.h"
#include "tessel/math/color.h"
#include "tessel/math/mat4.h"
#include "tessel/math/quaternion.h"
#include "tessel/math/rect.h"
#include "tessel/math/size.h"
#include "tessel/math/vec2.h"
#include "tessel/math/vec3.h"

namespace tessel {

// Nodes start on a cache line, so that what a frame reads of each falls on
// as few lines as the member order allows.
constexpr std::size_t kCacheLineBytes = 64;

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Scheduler;

// The element of the scene graph. A node owns an ordered list of children,
// places itself in its parent's space by a lazily rebuilt transform, enters
// and leaves the running scene (pausing its timers, actions and listeners
// while outside), cascades colour and opacity, and may carry components.
class alignas(kCacheLineBytes) Node : public Ref {
public:
    // Bits of the flags passed down a visit.
    enum VisitFlags : uint32_t {
        FLAGS_TRANSFORM_DIRTY = 1u << 0,
        FLAGS_CONTENT_SIZE_DIRTY = 1u << 1,
        FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
    };

    static Node* create();

    ~Node() override;

    virtual std::string getDescription() const;

    // Ordering.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value only: no re-sorting, no notification.
    virtual void setLocalZOrderDirect(int localZOrder) { _localZOrder = localZOrder; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // Scale.
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);

    // Position.
    virtual void setPosition(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    // Inline: a moving node's subclass setter then calls nothing for it.
    virtual void setPosition(float x, float y) {
        if (_position.x == x && _position.y == y) return;
        _position.x = x;
        _position.y = y;
        markTransformDirty();
        _usingNormalizedPosition = false;
    }
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    virtual void setPositionZ(float positionZ);
    virtual void setDepthZ(float positionZ) { setPositionZ(positionZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getDepthZ() const { return getPositionZ(); }

    // Skew, anchor, size, visibility.
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Rotation, in degrees (clockwise on screen for positive z angles).
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZ_X); }
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return _rotationQuat; }
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual float getRotationY() const { return getRotationSkewY(); }
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // Children.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls `callback` for the children matching a name pattern: regular
    // expressions joined by "/" (one per level), "//" in front searches the
    // whole subtree, "/.." at the end means "whose parent is named". The
    // callback returns true to stop.
    virtual void enumerateChildren(const std::string& name,
                                   const std::function<bool(Node*)>& callback) const;
    // Whoever holds the list may add to it.
    virtual Vector<Node*>& getChildren() {
        _mayHaveChildren = true;
        return _children;
    }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual std::size_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }

    virtual void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();

    // Identity and user data.
    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual std::string getName() const { return _name; }
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(Ref* userObject);
    virtual void setGLProgram(GLProgram* program);
    virtual void setGLProgramState(GLProgramState* state);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    GLProgram* getGLProgram() const;

    // Lifecycle.
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionFinished();
    virtual void onExit();
    virtual void onExitTransitionStarted();
    // Stops the actions and timers of the node and its whole subtree.
    virtual void cleanup();

    // Drawing.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();

    // The scene at the root of the node's tree, or null (also for a scene itself).
    virtual Scene* getScene() const;
    virtual Rect getBoundingBox() const;
    virtual Rect getBoundingRect() const { return getBoundingBox(); }

    // Services.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    virtual Action* runAction(Action* action);
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }
    virtual void resume();
    virtual void pause();
    virtual void update(float delta);

    // Transforms.
    virtual void updateTransform();
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform getToParentAffine() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform getFromParentAffine() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform getToWorldAffine() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform getFromWorldAffine() const { return getWorldToNodeAffineTransform(); }

    // Components.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    // Colour and opacity.
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual const ColorRGB& getColor() const { return _realColor; }
    virtual const ColorRGB& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const ColorRGB& color);
    virtual void updateDisplayedColor(const ColorRGB& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool enabled);
    virtual void setOpacityModifyRGB(bool /*value*/) {}
    virtual bool isOpacityModifyRGB() const { return false; }
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);

    virtual bool init();
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Called after the displayed colour or opacity was recomputed.
    virtual void updateColor() {}

    // Non-virtual helpers.
    static bool nodeComparisonLess(Node* a, Node* b);
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    int getOrderOfArrival() const { return _orderOfArrival; }
    // The process-wide counter's value for the next add or reorder.
    static int takeOrderOfArrival();

    unsigned short getCameraMask() const { return _cameraMask; }

    void setAdditionalTransform(const Mat4* additionalTransform);
    Mat4 transform(const Mat4& parentTransform);
    uint32_t updateTransformFlags(const Mat4& parentTransform, uint32_t parentFlags);
    bool isSeenByVisitingCamera() const;
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertAnchorRelativeToWorldSpace(const Vec2& nodePoint) const;

    // Lifecycle callbacks, run before the node's own handling.
    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    void setOnEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        _onEnterTransitionDidFinishCallback = callback;
    }
    void setOnExitTransitionDidStartCallback(const std::function<void()>& callback) {
        _onExitTransitionDidStartCallback = callback;
    }

    // Scheduling on the node's scheduler with the node as target; timers
    // and updates of a node outside the running scene start paused.
    void scheduleUpdate() { scheduleUpdateAtPriority(0); }
    void scheduleUpdateAtPriority(int priority);
    void unscheduleUpdate();
    // Runs the selector once, `delay` seconds from now.
    void scheduleOnce(ScheduleSelector selector, float delay);

    // Actions on the node's action manager.
    void stopAllActions();
    void stopAction(Action* action);
    Action* getActionByTag(int tag) const;

    Component* getComponent(const std::string& name) const;

protected:
    Node();

    // Shared steps of the four addChild forms: the tag form sets the tag,
    // the others the name.
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name,
                        bool setTag);
    // Exit, cleanup and unparent one child, without erasing it from the list.
    // False when a callback meanwhile took the child out itself (that removal
    // did the rest, and the child may have been placed anywhere since).
    bool detachChild(Node* child, bool doCleanup);
    // Takes a reference on a node a removal runs on or takes out, so that a
    // callback may let it go meanwhile. Not on a node whose last reference
    // is already gone (a removal made from its own destructor, or from the
    // destructor of something it owns): that node is being freed, and a
    // count raised from 0 would outlive it. True when the reference was taken.
    static bool keepThroughRemoval(Node* node);
    // The container holds its owner the same way through components' exits.
    friend class ComponentContainer;
    // Ends the reference keepThroughRemoval took on the node a removal runs
    // on, which a callback may have taken out of its parent meanwhile. When
    // it is the last one the node goes with the autorelease pool instead: an
    // override of the removal may still use it after the base returns.
    static void releaseKeptThroughRemoval(Node* node);
    // Lets go of every child of `list` (ordinary or protected) and empties
    // it. A child let go keeps its place, its parent pointer no longer
    // naming this node, until the list is emptied at the end. A callback may
    // take children out (shifting the rest), add some or reorder them: the
    // walk then looks again from the start, for entries still naming this
    // node.
    void letGoOfEveryChild(Vector<Node*>& list, bool cleanup);
    // Running and not already on its way out (its on-exit callback under
    // way): an exit walk or a removal that reaches it is to make it exit.
    static bool isExitDue(const Node* node) { return node->_running && !node->_inExitCallback; }

    // The children a lifecycle walk is to reach, as they stood when it began:
    // a callback may take children out, add, reorder or free them meanwhile,
    // and the walk goes on over the list it began with, skipping each entry
    // that is no longer a child of the walking node. The entries live on one
    // buffer shared by every walk (nested walks stack above), so a walk
    // allocates nothing once the buffer has grown. They are not retained: an
    // entry is read only while it is still listed (and so held) by the node,
    // which the walk checks once the lists have changed; the child being
    // called is held for the length of its call.
    class ChildWalk {
    public:
        explicit ChildWalk(const Vector<Node*>& children);
        ~ChildWalk() { s_entries.resize(_begin); }
        std::size_t size() const { return _end - _begin; }
        Node* at(std::size_t i) const { return s_entries[_begin + i]; }

    private:
        ChildWalk(const ChildWalk&) = delete;
        ChildWalk& operator=(const ChildWalk&) = delete;
        // The entries of every walk under way, the innermost last. The scene
        // graph lives on the main thread, so one buffer serves them all.
        static std::vector<Node*> s_entries;
        std::size_t _begin;
        std::size_t _end;
    };
    // Calls `visit` with each child of `children` (one of this node's lists)
    // as the list stood when the walk began that is still a child of this
    // node when reached, until `visit` returns true; true when it did.
    template <typename Visit>
    bool walkChildrenUntil(const Vector<Node*>& children, Visit visit) {
        if (children.empty()) return false;
        ChildWalk walk(children);
        const uint32_t changes = _childListChanges;
        for (std::size_t i = 0; i < walk.size(); ++i) {
            Node* child = walk.at(i);
            // Unchanged lists hold only children of this node, unless a
            // removal of all children is under way.
            const bool changed = _childListChanges != changes;
            if (changed && !children.contains(child)) continue;
            if ((changed || _lettingGoOfChildren) && child->_parent != this) continue;
            bool stop = false;
            callHolding(child, [&visit, &stop](Node* c) { stop = visit(c); });
            if (stop) return true;
        }
        return false;
    }
    template <typename Visit>
    void walkChildren(const Vector<Node*>& children, Visit visit) {
        walkChildrenUntil(children, [&visit](Node* child) {
            visit(child);
            return false;
        });
    }
    void noteChildListChanged() { ++_childListChanges; }
    // Calls `call` with `child`, holding the child for the call's length: a
    // callback may take it out and let it go while its own operation runs.
    // Ref's own retain and release, inline: the lifecycle walks are hot.
    template <typename Call>
    static void callHolding(Node* child, Call call) {
        ++child->_referenceCount;
        call(child);
        if (child->_referenceCount > 1) {
            --child->_referenceCount;
        } else {
            child->release();
        }
    }
    // The children of this node matching `name` (a pattern per level), over
    // the walks above. `walkParent` is the node whose walk reached this one
    // (null at the start): when a callback takes this node out of it, the
    // rest of this node's matches left the tree searched and are not visited.
    bool doEnumerate(const std::string& name, const std::function<bool(Node*)>& callback,
                     const Node* walkParent) const;
    // The same, then below each child, for every descendant.
    bool doEnumerateRecursive(const std::string& name, const std::function<bool(Node*)>& callback,
                              const Node* walkParent) const;
    bool leftWalk(const Node* walkParent) const { return walkParent && _parent != walkParent; }
    void updateRotationQuat();
    void updateRotation3D();
    void markTransformDirty() {
        _transformDirty = _inverseDirty = _transformUpdated = true;
    }

    // A frame over a large tree is bound by the cache lines it touches per
    // node, so the members are ordered by when a frame reads them; nodes are
    // aligned to cache lines (see the class). The first line, with the
    // vtable pointer and the reference count, holds what a moving node's
    // setters write; it and the next hold everything the visit of a node
    // without rotation or skew reads to rebuild the transform and to draw,
    // the third what other nodes read besides.
    Vec2 _position;
    float _positionZ = 0.0f;
    // The three flags a move raises and the one it clears are adjacent, so
    // that a setter writes them with one store: a loop moving many nodes
    // that are not in the cache keeps more of them in flight when each
    // holds fewer stores.
    bool _transformUpdated = true;
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;
    bool _usingNormalizedPosition = false;
    bool _visible = true;
    bool _normalizedPositionDirty = false;
    bool _contentSizeDirty = true;
    bool _useAdditionalTransform = false;
    bool _ignoreAnchorPointForPosition = false;
    bool _reorderChildDirty = false;
    // A sprite's flags, raised by its transform setters with the position:
    // on this line they cost a moving sprite no other line per frame.
    bool _recursiveDirty = false;
    bool _dirty = false;
    unsigned short _cameraMask = 1;
    // No rotation about any axis, no rotational skew, no skew, no additional
    // transform and a z scale of 1, kept by the setters of those: the
    // node-to-parent matrix is then a scale and a translation, written
    // without reading the members that would say otherwise.
    bool _plain2D = true;
    // False only while the node has no children: a setter that must reach
    // the children reads the list (on the next line) only when this is set.
    // Set by every way into the list, cleared when it is emptied.
    bool _mayHaveChildren = false;
    float _scaleX = 1.0f;
    // The second line ends what the visit of a plain node reads.
    float _scaleY = 1.0f;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    float _globalZOrder = 0.0f;
    Director* _director = nullptr;
    GLProgramState* _glProgramState = nullptr;
    Vector<Node*> _children;
    // The third line: what turning, skewed or sorted nodes read besides.
    float _scaleZ = 1.0f;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    int _localZOrder = 0;
    Node* _parent = nullptr;
    Quaternion _rotationQuat;

    // Seldom read per frame.
    int _tag = -1;
    std::string _name;
    std::size_t _hashOfName = 0;
    int _orderOfArrival = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;
    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    Vec2 _normalizedPosition;
    Vec2 _anchorPoint;
    mutable Mat4 _inverse;
    Mat4 _additionalTransform;

    // Lifecycle and services.
    bool _running = false;
    bool _isTransitionFinished = false;
    // Set while the on-exit callback runs: a removal it makes of this node
    // leaves the exit to the onExit under way.
    bool _inExitCallback = false;
    // The same for the on-exit-transition callback: a removal it makes of
    // this node does not announce the transition again (which would call the
    // callback again, and so on without end).
    bool _inExitTransitionCallback = false;
    // Set while removeAllChildren (or its protected twin) goes: the entries
    // it has let go stay listed, no longer naming this node as their parent.
    bool _lettingGoOfChildren = false;
    // Counts the changes to the child lists (ordinary and protected: adding,
    // removing, emptying, sorting), so that a walk over them learns cheaply
    // whether a callback changed one under it.
    uint32_t _childListChanges = 0;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;
    ComponentContainer* _componentContainer = nullptr;
    int _scriptType = 0;

    // Colour.
    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    ColorRGB _displayedColor = ColorRGB(255, 255, 255);
    ColorRGB _realColor = ColorRGB(255, 255, 255);
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;

    // The two matrices a moving node rewrites every frame, on two whole
    // lines at the end of the node, where a subclass's per-frame members
    // follow.
    alignas(kCacheLineBytes) mutable Mat4 _transform;
    Mat4 _modelViewTransform;

private:
    friend void prefetchNodeForFrame(const Node* node, std::size_t bytesPastNode);
    // No rotation about any axis and no rotational skew: the node-to-parent
    // matrix then needs no rotation product.
    bool isUnrotated() const;
    // What _plain2D caches, from the members themselves.
    bool computePlain2D() const;
    void updatePlain2D() { _plain2D = computePlain2D(); }
    // What the node-to-parent matrix of a plain node holds besides zeros
    // and ones.
    struct PlainTerms {
        float scaleX, scaleY, translateX, translateY, translateZ;
    };
    // False where the general way must decide (non-finite values).
    bool plainTransformTerms(PlainTerms* terms) const;
    // Writes the node-to-parent matrix of a plain node; false, with nothing
    // written, where the general way must decide.
    bool writePlainTransform() const;
    // The model-view of a plain node, parent x node-to-parent, without
    // writing the node-to-parent matrix; false, with nothing written, where
    // the general way must decide.
    bool writePlainModelView(const Mat4& parentTransform);
    // Whether the node's class leaves the node-to-parent matrix to Node.
    bool keepsNodeToParentOfNode() const;
    // The node-to-parent matrix the general way, into _transform.
    void rebuildTransform() const;
    // The general node-to-parent product before scale and skew.
    Mat4 translateRotateAnchor(float x, float y, float z, const Vec2& anchor) const;

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

}  // namespace tessel
