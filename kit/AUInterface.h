#pragma once

/*
 * The C interface between a host and a TALVO bundle, shaped after an Audio Unit (version 2)
 * component: the host gets a plug-in interface from the bundle's factory, opens it, looks up one
 * handler per request selector and calls the handlers with the interface pointer as `self`.
 *
 * Everything here is plain C so that a host needs nothing of the plug-in but this header. Words
 * are native (little-endian on the machines this runs on); every record is laid out with fixed
 * widths and checked below.
 *
 *   void* block = TALVO_Factory(NULL);                       // the plug-in interface
 *   TalvoPlugInInterface* iface = (TalvoPlugInInterface*)block;
 *   iface->Open(block, myHandle);
 *   TalvoRenderProc render = (TalvoRenderProc)iface->Lookup(kTalvoRenderSelect);
 *   ...
 *   iface->Close(block);                                     // frees the block
 *
 * Threads. This is the one statement of what a host may call from where; the plug-in's code
 * follows it.
 *   - Main thread: open, close, initialise, uninitialise, every property call, reset, adding and
 *     removing property listeners and render notifications, the main-thread tick and every call
 *     of the editor view. These come one at a time.
 *   - Audio thread: render, and schedule parameters for the render that follows. One at a time.
 *   - Any thread: get parameter and set parameter, also beside each other and beside any call
 *     but open and close.
 * Render may run at the same time as any main-thread call except initialise, uninitialise and
 * setting the stream format or the maximum frames per slice, which change what render works
 * with (the host does not render while it makes them; setting the format a bus already has
 * changes nothing and may come at any time); close comes after every other call has
 * returned. Within these rules no call can damage another: a render beside a change of an
 * input connection pulls through the old or the new (procedure, user data) pair, never a mix,
 * and an input without a connection reads as silence; a listener or render notification being
 * added or removed beside a notification is called whole or not at all (a notification running
 * on another thread when its removal returns may still make that one call).
 * Render, schedule parameters and the notifications they cause allocate nothing, make no system
 * call and take no lock but the plug-in's engine lock. Property listeners are called on the
 * thread that made the change (main, audio or parameter thread) and render notifications on the
 * audio thread, so both must be quick, thread-safe and real-time safe.
 *
 * The kit's and the plug-in core's headers say at each public function (or once for a class or a
 * file whose members all share it) which thread may call it, with one of these tags first in its
 * comment, so that grep '\[[a-z]*-thread' lists every contract:
 *   [main-thread]    the instance's main thread (the one that constructed it)
 *   [audio-thread]   render and what it calls: no allocation, no lock but the engine lock
 *   [any-thread]     any thread, also beside other calls, as the comment says
 *   [host-thread: X] the host's thread of X: open (construction), close (destruction), state
 *                    (saving or restoring the host's state), reset, the request itself, or load
 *                    (the library's loading and the process's exit)
 *   [caller-thread]  the thread of the call that caused it (a parameter change, a notification)
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

  typedef int32_t TalvoStatus;
  typedef uint32_t TalvoPropertyID;
  typedef uint32_t TalvoScope;
  typedef uint32_t TalvoElement;
  typedef uint32_t TalvoParameterID;
  typedef uint32_t TalvoRenderActionFlags;

  /* The host's own handle of an instance, handed over at open and passed back to its listeners and
   * render notifications. The plug-in never looks inside it. */
  typedef struct TalvoComponentInstanceRecord* TalvoComponentInstance;

  /* ---- Status codes: 0 is success, every other value names one kind of failure. ---- */
  enum
  {
    kTalvoNoErr = 0,
    kTalvoErr_InvalidProperty = -1,         /* no such property, or the property does not exist here */
    kTalvoErr_InvalidScope = -2,            /* the property or parameter has no such scope */
    kTalvoErr_InvalidElement = -3,          /* no such bus or parameter element */
    kTalvoErr_InvalidParameter = -4,        /* no such parameter id */
    kTalvoErr_InvalidPropertyValue = -5,    /* a value the property does not take (e.g. a refused state) */
    kTalvoErr_InvalidPropertySize = -6,     /* the data size does not fit the property */
    kTalvoErr_NullPointer = -7,             /* a pointer the call needs is null */
    kTalvoErr_FormatNotSupported = -8,      /* channel count, sample format or rate the plug-in cannot run */
    kTalvoErr_TooManyFramesToProcess = -9,  /* more frames than the maximum frames per block */
    kTalvoErr_Uninitialized = -10,          /* render before initialise */
    kTalvoErr_Initialized = -11,            /* a change that needs the instance uninitialised */
    kTalvoErr_PropertyNotWritable = -12,    /* the property is read-only */
    kTalvoErr_NoConnection = -13,           /* render without an input callback on the main input */
    kTalvoErr_InvalidBufferList = -14,      /* buffer count or size does not match the bus */
    kTalvoErr_InvalidParameterValue = -15,  /* a parameter value that is not a number */
    kTalvoErr_InvalidEventType = -16,       /* a scheduled parameter event of an unknown type */
    kTalvoErr_BadComponentSelector = -17,   /* the component entry does not handle the selector */
    kTalvoErr_BadComponentParameters = -18, /* the component entry got too few argument words */
    kTalvoErr_Internal = -19,               /* memory exhausted or the plug-in failed inside a call */
    kTalvoErr_ListFull = -20, /* a fixed-size list is full: the events scheduled for one block, the
                                property listeners or the render notifications */
    /* The editor view (see "The editor view" below). */
    kTalvoErr_NoEditor = -21,            /* the plug-in offers no editor (its settings say HasUI=0) */
    kTalvoErr_ViewNotOpen = -22,         /* the call needs the open view */
    kTalvoErr_NoSuchMenuItem = -23,      /* no menu is shown, or the shown one has no such item */
    kTalvoErr_InvalidViewEvent = -24,    /* unknown event type or modifier, or a number not finite */
    kTalvoErr_InvalidParentWindow = -25, /* the parent window cannot be reached on the display */
    kTalvoErr_NotMainThread = -26        /* a main-thread call from another thread */
  };

  /* ---- Request selectors, as the plug-in interface's lookup takes them. ---- */
  enum
  {
    kTalvoInitializeSelect = 1,
    kTalvoUninitializeSelect = 2,
    kTalvoGetPropertyInfoSelect = 3,
    kTalvoGetPropertySelect = 4,
    kTalvoSetPropertySelect = 5,
    kTalvoGetParameterSelect = 6,
    kTalvoSetParameterSelect = 7,
    kTalvoResetSelect = 9,
    kTalvoAddPropertyListenerSelect = 10,
    kTalvoRemovePropertyListenerSelect = 11,
    kTalvoRenderSelect = 14,
    kTalvoAddRenderNotifySelect = 15,
    kTalvoRemoveRenderNotifySelect = 16,
    kTalvoScheduleParametersSelect = 17,
    kTalvoRemovePropertyListenerWithUserDataSelect = 18,
    /* The main-thread tick and the editor view, below. */
    kTalvoIdleSelect = 64,
    kTalvoOpenViewSelect = 65,
    kTalvoCloseViewSelect = 66,
    kTalvoGetViewSizeSelect = 67,
    kTalvoViewEventSelect = 68,
    kTalvoReadViewPixelsSelect = 69,
    kTalvoFindViewMenuItemSelect = 70
  };

  /* ---- Scopes. Parameters and most properties live in the global scope, element 0. ---- */
  enum
  {
    kTalvoScope_Global = 0,
    kTalvoScope_Input = 1,
    kTalvoScope_Output = 2
  };

  /* Buses: input element 0 is the main input, input element 1 the side chain; output element 0 the
   * main output. */
  enum
  {
    kTalvoBus_Main = 0,
    kTalvoBus_SideChain = 1
  };

  /* ---- Properties. "r" readable, "w" writable; sizes in bytes. ---- */
  enum
  {
    /* r/w, input or output scope, element = bus: TalvoStreamFormat. The sample rate is one for the
     * whole instance; setting it on any bus sets it for all. Rates from 1000 Hz to 1536000 Hz are
     * taken; any other is refused with kTalvoErr_FormatNotSupported. */
    kTalvoProperty_StreamFormat = 1,
    /* r/w, global: uint32_t, the largest block render is called with. */
    kTalvoProperty_MaximumFramesPerSlice = 2,
    /* r, global: an array of TalvoChannelConfig, one per supported configuration. */
    kTalvoProperty_SupportedChannelConfigs = 3,
    /* r, input, output or global scope: uint32_t, the number of buses (elements) of the scope. */
    kTalvoProperty_ElementCount = 4,
    /* r, global: an array of TalvoParameterID, the host parameters in order. */
    kTalvoProperty_ParameterList = 5,
    /* r, global, element = parameter id: TalvoParameterInfo. */
    kTalvoProperty_ParameterInfo = 6,
    /* r, global, element = parameter id: an array of TalvoParameterValueString. Does not exist for a
     * parameter without display texts. */
    kTalvoProperty_ParameterValueStrings = 7,
    /* r, global, element = parameter id: double, the current value. Its listeners hear of every
     * change the plug-in itself makes (editor, write-back); the host's own sets are not echoed. */
    kTalvoProperty_ParameterValue = 8,
    /* r, global: double, the latency the plug-in reports, in seconds. Listeners hear of changes. */
    kTalvoProperty_Latency = 9,
    /* r/w, global: the saved state, a run of bytes the host stores with its project and hands back
     * unchanged. A state the plug-in cannot read is refused with kTalvoErr_InvalidPropertyValue. */
    kTalvoProperty_ClassInfo = 10,
    /* r/w, global: uint32_t, nonzero while the host bypasses the plug-in (inputs pass unchanged). */
    kTalvoProperty_BypassEffect = 11,
    /* r/w, global: uint32_t, nonzero while the host renders offline. */
    kTalvoProperty_OfflineRender = 12,
    /* r, global: the NUL-terminated class name of the editor's view factory. Does not exist while the
     * plug-in offers no editor. */
    kTalvoProperty_ViewClassName = 13,
    /* r/w, global: the host's name as NUL-terminated text (the bytes up to the first NUL, or all of
     * them). Initialise identifies the host from it. */
    kTalvoProperty_HostName = 14,
    /* r/w, input scope, element = bus: TalvoRenderCallbackStruct, where render pulls that bus's
     * input. A null procedure disconnects the bus. The side chain is used while it is connected. */
    kTalvoProperty_SetRenderCallback = 15
  };

  /* The largest saved state or preset file read from a file, in bytes (64 MiB). A state is a few
   * kilobytes, so a larger file is no state of this plug-in: the plug-in refuses a default preset
   * file beyond it without reading it, and a host need not read a state file beyond it. */
  enum
  {
    kTalvoMaxStateFileBytes = 64 * 1024 * 1024
  };

  /* Render action flags: what a render notification is told. */
  enum
  {
    kTalvoRenderAction_PreRender = 1u << 2,
    kTalvoRenderAction_PostRender = 1u << 3
  };

  /* Scheduled parameter event types. */
  enum
  {
    kTalvoParameterEvent_Immediate = 1
  };

  /* Parameter info flags. */
  enum
  {
    kTalvoParameterFlag_CannotAutomate = 1u << 0,  /* the host should not record automation for it */
    kTalvoParameterFlag_Stepped = 1u << 1,         /* values are whole multiples of the step */
    kTalvoParameterFlag_HasValueStrings = 1u << 2, /* kTalvoProperty_ParameterValueStrings exists */
    kTalvoParameterFlag_Readable = 1u << 3,
    kTalvoParameterFlag_Writable = 1u << 4
  };

  /* Parameter units. */
  enum
  {
    kTalvoUnit_Generic = 0,
    kTalvoUnit_Indexed = 1, /* an enumeration: whole values min..max, each with a value string */
    kTalvoUnit_Boolean = 2,
    kTalvoUnit_Percent = 3,
    kTalvoUnit_Seconds = 4,
    kTalvoUnit_Milliseconds = 5,
    kTalvoUnit_Samples = 6,
    kTalvoUnit_Decibels = 7,
    kTalvoUnit_LinearGain = 8,
    kTalvoUnit_Pan = 9,
    kTalvoUnit_Phase = 10,
    kTalvoUnit_Degrees = 11,
    kTalvoUnit_Meters = 12,
    kTalvoUnit_Rate = 13,
    kTalvoUnit_Ratio = 14,
    kTalvoUnit_Hertz = 15,
    kTalvoUnit_Octaves = 16,
    kTalvoUnit_Cents = 17,
    kTalvoUnit_AbsoluteCents = 18,
    kTalvoUnit_Semitones = 19,
    kTalvoUnit_MIDINoteNumber = 20,
    kTalvoUnit_MIDIController = 21,
    kTalvoUnit_Custom = 22 /* the unit is the text in unitName */
  };

  enum
  {
    kTalvoParameterNameSize = 64,
    kTalvoUnitNameSize = 32,
    kTalvoValueStringSize = 64,
    kTalvoMaxBuffersPerList = 8
  };

  /* A bus's format: 32-bit float samples, one buffer per channel (not interleaved). */
  typedef struct TalvoStreamFormat
  {
    double sampleRate;
    uint32_t channelsPerFrame;
    uint32_t bitsPerChannel; /* always 32 */
  } TalvoStreamFormat;

  /* One supported channel configuration; sideChainChannels 0 means no side-chain bus. */
  typedef struct TalvoChannelConfig
  {
    int32_t inputChannels;
    int32_t sideChainChannels;
    int32_t outputChannels;
  } TalvoChannelConfig;

  typedef struct TalvoParameterInfo
  {
    char name[kTalvoParameterNameSize]; /* NUL-terminated, cut to fit */
    char unitName[kTalvoUnitNameSize];  /* the unit's label ("Hz", "dB", ...), NUL-terminated */
    uint32_t unit;                      /* kTalvoUnit_... */
    uint32_t flags;                     /* kTalvoParameterFlag_... */
    double minValue;
    double maxValue;
    double defaultValue;
    double step;
    int32_t displayPrecision; /* decimals the plug-in shows */
    uint32_t reserved;
  } TalvoParameterInfo;

  /* One display text of a parameter and the value it stands for. */
  typedef struct TalvoParameterValueString
  {
    double value;
    char text[kTalvoValueStringSize]; /* NUL-terminated, cut to fit */
  } TalvoParameterValueString;

  typedef struct TalvoParameterEvent
  {
    TalvoParameterID parameter;
    TalvoScope scope;
    TalvoElement element;
    uint32_t eventType;    /* kTalvoParameterEvent_Immediate */
    uint32_t bufferOffset; /* frame of the next render block at which the value takes effect */
    uint32_t reserved;
    double value;
  } TalvoParameterEvent;

  typedef struct TalvoTimeStamp
  {
    double sampleTime;
    uint32_t flags;
    uint32_t reserved;
  } TalvoTimeStamp;

  /* One channel of 32-bit float samples. */
  typedef struct TalvoBuffer
  {
    uint32_t numberChannels; /* always 1 */
    uint32_t dataByteSize;   /* bytes data holds; at least 4 per frame */
    float* data;
  } TalvoBuffer;

  /* One buffer per channel of a bus. */
  typedef struct TalvoBufferList
  {
    uint32_t numberBuffers;
    uint32_t reserved;
    TalvoBuffer buffers[kTalvoMaxBuffersPerList];
  } TalvoBufferList;

  /* The host's input callback, and the form of a render notification: fill (or, for a notification,
   * look at) ioData for inNumberFrames frames of bus inBusNumber. A nonzero result fails the render
   * with that status. */
  typedef TalvoStatus (*TalvoRenderCallback)(void* userData, TalvoRenderActionFlags* ioActionFlags,
                                             const TalvoTimeStamp* inTimeStamp, uint32_t inBusNumber,
                                             uint32_t inNumberFrames, TalvoBufferList* ioData);

  typedef struct TalvoRenderCallbackStruct
  {
    TalvoRenderCallback inputProc;
    void* inputProcRefCon;
  } TalvoRenderCallbackStruct;

  /* A property changed. Called on the thread that changed it (see Threads above). */
  typedef void (*TalvoPropertyListener)(void* userData, TalvoComponentInstance instance,
                                        TalvoPropertyID property, TalvoScope scope, TalvoElement element);

  /* ---- The handlers, one type per selector. `self` is the plug-in interface pointer. ---- */
  typedef TalvoStatus (*TalvoInitializeProc)(void* self);
  typedef TalvoStatus (*TalvoUninitializeProc)(void* self);
  /* Either out pointer may be null when the host does not want that answer. */
  typedef TalvoStatus (*TalvoGetPropertyInfoProc)(void* self, TalvoPropertyID property, TalvoScope scope,
                                                  TalvoElement element, uint32_t* outDataSize,
                                                  uint8_t* outWritable);
  /* *ioDataSize: in, the bytes outData holds; out, the bytes written. */
  typedef TalvoStatus (*TalvoGetPropertyProc)(void* self, TalvoPropertyID property, TalvoScope scope,
                                              TalvoElement element, void* outData, uint32_t* ioDataSize);
  typedef TalvoStatus (*TalvoSetPropertyProc)(void* self, TalvoPropertyID property, TalvoScope scope,
                                              TalvoElement element, const void* inData, uint32_t inDataSize);
  typedef TalvoStatus (*TalvoGetParameterProc)(void* self, TalvoParameterID parameter, TalvoScope scope,
                                               TalvoElement element, double* outValue);
  typedef TalvoStatus (*TalvoSetParameterProc)(void* self, TalvoParameterID parameter, TalvoScope scope,
                                               TalvoElement element, double value,
                                               uint32_t bufferOffsetInFrames);
  typedef TalvoStatus (*TalvoResetProc)(void* self, TalvoScope scope, TalvoElement element);
  /* An instance holds up to 64 listener registrations and 16 render notifications; one more is
   * refused with kTalvoErr_ListFull. */
  typedef TalvoStatus (*TalvoAddPropertyListenerProc)(void* self, TalvoPropertyID property,
                                                      TalvoPropertyListener proc, void* userData);
  /* Removes every registration of proc for the property, whatever its user data. */
  typedef TalvoStatus (*TalvoRemovePropertyListenerProc)(void* self, TalvoPropertyID property,
                                                         TalvoPropertyListener proc);
  typedef TalvoStatus (*TalvoRemovePropertyListenerWithUserDataProc)(void* self, TalvoPropertyID property,
                                                                     TalvoPropertyListener proc,
                                                                     void* userData);
  /* Renders inNumberFrames frames of output bus inOutputBusNumber into ioData (one buffer per
   * channel of the bus, each with room for the frames). */
  typedef TalvoStatus (*TalvoRenderProc)(void* self, TalvoRenderActionFlags* ioActionFlags,
                                         const TalvoTimeStamp* inTimeStamp, uint32_t inOutputBusNumber,
                                         uint32_t inNumberFrames, TalvoBufferList* ioData);
  typedef TalvoStatus (*TalvoAddRenderNotifyProc)(void* self, TalvoRenderCallback proc, void* userData);
  typedef TalvoStatus (*TalvoRemoveRenderNotifyProc)(void* self, TalvoRenderCallback proc, void* userData);
  /* Events for the next render block, applied at their frame offsets within it. The queue holds
   * 512 events; a call that would overfill it queues none and answers kTalvoErr_ListFull. */
  typedef TalvoStatus (*TalvoScheduleParametersProc)(void* self, const TalvoParameterEvent* events,
                                                     uint32_t numEvents);

  /* ---- The main-thread tick. ----
   * The host calls it on its main thread every 20 ms for the whole life of the instance, editor
   * open or not (also with HasUI=0): it runs the plug-in's timer work (values that reached the
   * editor's controls from other threads, the plug-in's idle tasks) and, with the view open, the
   * view's window events and its redraw. */
  typedef TalvoStatus (*TalvoIdleProc)(void* self);

  /* ---- The editor view. ----
   * On this platform the view is an X11 window. The host opens it as a child of a window of its
   * own (the window's id on the display that $DISPLAY names), or with parent 0 headless: then the
   * view draws into pixels the host reads back and takes its events from the host (ViewEvent).
   * The view's pixel size is its logical size, 548 x 520, times its scale, rounded up; it changes
   * only inside the tick or a view event (the person or the plug-in rescaled it), so a host that
   * follows it reads the size after those calls and resizes the parent to it.
   *
   * Every view call is a main-thread call (kTalvoErr_NotMainThread from any other thread; the main
   * thread is the one that opened the instance) and answers kTalvoErr_NoEditor while the plug-in
   * offers no editor. Opening an open view and closing a closed one change nothing and answer 0.
   * Closing the instance closes its view. */

  /* Opens the view. The pixel size goes to the two out pointers, each of which may be null. A
   * parent that is not a window on the display (or no display) gives
   * kTalvoErr_InvalidParentWindow and no view. */
  typedef TalvoStatus (*TalvoOpenViewProc)(void* self, uint64_t parentWindow, uint32_t* outPixelWidth,
                                           uint32_t* outPixelHeight);
  typedef TalvoStatus (*TalvoCloseViewProc)(void* self);
  typedef TalvoStatus (*TalvoGetViewSizeProc)(void* self, uint32_t* outPixelWidth, uint32_t* outPixelHeight);

  /* View events, in logical units (0..548 x 0..520 whatever the scale). They reach the view as its
   * window's events would: a click is a move, a down and an up; a double-click is down, up,
   * double-click, up. */
  enum
  {
    kTalvoViewEvent_MouseMove = 1,   /* the pointer moved to (x, y) with no button held */
    kTalvoViewEvent_MouseDown = 2,   /* a button (Left or Right in modifiers) pressed at (x, y) */
    kTalvoViewEvent_MouseUp = 3,     /* released at (x, y) */
    kTalvoViewEvent_MouseDrag = 4,   /* moved to (x, y) by (dx, dy) with the button held */
    kTalvoViewEvent_DoubleClick = 5, /* the second press of a double-click at (x, y) */
    kTalvoViewEvent_MouseWheel = 6,  /* the wheel turned by delta notches (+1 away from the user) */
    kTalvoViewEvent_MouseOut = 7,    /* the pointer left the view */
    kTalvoViewEvent_KeyDown = 8,     /* keysym pressed, the pointer at (x, y) */
    kTalvoViewEvent_KeyUp = 9
  };
  enum
  {
    kTalvoViewModifier_Left = 1u << 0,
    kTalvoViewModifier_Right = 1u << 1,
    kTalvoViewModifier_Shift = 1u << 2,
    kTalvoViewModifier_Control = 1u << 3,
    kTalvoViewModifier_Alt = 1u << 4
  };
  typedef struct TalvoViewEvent
  {
    uint32_t type;      /* kTalvoViewEvent_... */
    uint32_t modifiers; /* kTalvoViewModifier_...; a down, up, drag or double-click names its button */
    float x;
    float y;
    float dx;
    float dy;
    float delta;
    /* Key events: the X11 keysym of the key as Shift leaves it (Latin-1 characters are their own
     * keysyms, other characters 0x01000000 + the code point; Return 0xFF0D, Escape 0xFF1B). */
    uint32_t keysym;
  } TalvoViewEvent;
  typedef TalvoStatus (*TalvoViewEventProc)(void* self, const TalvoViewEvent* event);

  /* Redraws what changed and copies the view's pixels, row after row from the top, one 0xAARRGGBB
   * word each (straight alpha), into outPixels, which holds capacity words. The size always goes
   * to outPixelWidth and outPixelHeight (neither may be null); a null outPixels asks only for the
   * size, and a capacity below width x height gives kTalvoErr_InvalidPropertySize and copies
   * nothing. */
  typedef TalvoStatus (*TalvoReadViewPixelsProc)(void* self, uint32_t* outPixels, uint32_t capacity,
                                                 uint32_t* outPixelWidth, uint32_t* outPixelHeight);

  /* Where the item with this text (byte for byte) sits in the menu the view shows: the centre of
   * the item, in logical units, in the deepest open submenu that has it. A separator or an item
   * that cannot be chosen is not found. */
  typedef TalvoStatus (*TalvoFindViewMenuItemProc)(void* self, const char* text, float* outX, float* outY);

  /* What the lookup returns: a handler, to be cast to the type of its selector before the call. */
  typedef void (*TalvoMethod)(void);

  /* ---- The plug-in interface (the first four words of the factory's block). ---- */
  typedef struct TalvoPlugInInterface
  {
    /* Constructs the instance. When it fails, the block is already freed and must not be used. */
    TalvoStatus (*Open)(void* self, TalvoComponentInstance instance);
    TalvoStatus (*Close)(void* self);    /* destroys the instance and frees the block */
    TalvoMethod (*Lookup)(int selector); /* null for a selector the plug-in does not handle */
    void* reserved;
  } TalvoPlugInInterface;

  /* The factory's block begins with the interface; the instance's storage starts at this offset.
   * The words between (the plug-in's construct and destruct functions, two pads) are the plug-in's. */
  enum
  {
    kTalvoInstanceStorageOffset = 64
  };

  /* The bundle's factory: the plug-in interface of a new, unopened instance; null when memory is
   * exhausted. The description is not looked at. */
  typedef void* (*TalvoFactoryFunction)(const void* description);

  /* ---- The Component Manager route: one dispatcher for every request. ---- */
  enum
  {
    kTalvoComponentOpenSelect =
        -1, /* params[0]: TalvoComponentInstance; storage: void** receiving the instance */
    kTalvoComponentCloseSelect = -2, /* storage: the instance; deletes it */
    kTalvoComponentCanDoSelect = -3  /* params[0]: a selector; the result is 1 when it is handled, else 0 */
  };

  enum
  {
    kTalvoMaxComponentParams = 8
  };

  /* A request: the selector and its arguments after `self`, in order, one 64-bit word each (pointers
   * and integers widened; a parameter value as the bits of its double). */
  typedef struct TalvoComponentParameters
  {
    int32_t what;
    uint32_t paramCount;
    uint64_t params[kTalvoMaxComponentParams];
  } TalvoComponentParameters;

  /* TALVO_Entry(params, storage): for open, storage is where the new instance goes; for every
   * other request it is the instance that open gave. */
  typedef TalvoStatus (*TalvoEntryFunction)(TalvoComponentParameters* params, void* storage);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(void*) == 8, "the instance block is laid out in 64-bit words");
static_assert(offsetof(TalvoPlugInInterface, Open) == 0 && offsetof(TalvoPlugInInterface, Close) == 8 &&
                  offsetof(TalvoPlugInInterface, Lookup) == 16 &&
                  offsetof(TalvoPlugInInterface, reserved) == 24 && sizeof(TalvoPlugInInterface) == 32,
              "the plug-in interface is four words");
static_assert(sizeof(TalvoStreamFormat) == 16 && sizeof(TalvoChannelConfig) == 12, "fixed-width records");
static_assert(sizeof(TalvoParameterInfo) == 144 && sizeof(TalvoParameterValueString) == 72,
              "fixed-width records");
static_assert(sizeof(TalvoParameterEvent) == 32 && sizeof(TalvoTimeStamp) == 16, "fixed-width records");
static_assert(sizeof(TalvoBuffer) == 16 && sizeof(TalvoBufferList) == 8 + 16 * kTalvoMaxBuffersPerList,
              "fixed-width records");
static_assert(sizeof(TalvoComponentParameters) == 8 + 8 * kTalvoMaxComponentParams, "fixed-width records");
static_assert(sizeof(TalvoViewEvent) == 32, "fixed-width records");
#endif
