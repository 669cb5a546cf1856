// The properties of the Audio Unit side: one table, each property once with where it lives, its
// size, how it is read and how the host writes it. GetPropertyInfo, GetProperty and SetProperty
// read the table; each checks what it is given before anything changes.

#include "kit/IPlugAU.h"
#include "kit/IPlugAUWrapper.h"

#include <algorithm>
#include <cstring>

namespace iplug
{
namespace
{
// Every stream format carries this many bits per channel, 32 where float is four bytes; the
// stream-format setter refuses any other width.
constexpr uint32_t kBitsPerSample = 8 * sizeof(float);

// Copies through memcpy, so the host's buffer need not be aligned for T; Load reads the same way.
template <typename T> void Store(void* out, const T& value)
{
  std::memcpy(out, &value, sizeof(T));
}

template <typename T> T Load(const void* in)
{
  T value;
  std::memcpy(&value, in, sizeof(T));
  return value;
}

// size counts the terminator, so at most size - 1 characters are kept and the last byte is always
// zero: with size 4, abcdef becomes abc. A null text gives an empty string.
void CopyText(char* out, size_t size, const char* text)
{
  std::strncpy(out, text ? text : "", size - 1);
  out[size - 1] = '\0';
}

// Maps a parameter to the host's unit code. Enum and bool types win over the parameter's unit, so
// a bool parameter measured in percent still reports Boolean.
uint32_t UnitOf(const IParam& param)
{
  if (param.Type() == IParam::kTypeEnum)
    return kTalvoUnit_Indexed;
  if (param.Type() == IParam::kTypeBool)
    return kTalvoUnit_Boolean;
  switch (param.Unit())
  {
  case IParam::kUnitPercentage:
    return kTalvoUnit_Percent;
  case IParam::kUnitSeconds:
    return kTalvoUnit_Seconds;
  case IParam::kUnitMilliseconds:
    return kTalvoUnit_Milliseconds;
  case IParam::kUnitSamples:
    return kTalvoUnit_Samples;
  case IParam::kUnitDB:
    return kTalvoUnit_Decibels;
  case IParam::kUnitLinearGain:
    return kTalvoUnit_LinearGain;
  case IParam::kUnitPan:
    return kTalvoUnit_Pan;
  case IParam::kUnitPhase:
    return kTalvoUnit_Phase;
  case IParam::kUnitDegrees:
    return kTalvoUnit_Degrees;
  case IParam::kUnitMeters:
    return kTalvoUnit_Meters;
  case IParam::kUnitRate:
    return kTalvoUnit_Rate;
  case IParam::kUnitRatio:
    return kTalvoUnit_Ratio;
  case IParam::kUnitFrequency:
    return kTalvoUnit_Hertz;
  case IParam::kUnitOctaves:
    return kTalvoUnit_Octaves;
  case IParam::kUnitCents:
    return kTalvoUnit_Cents;
  case IParam::kUnitAbsCents:
    return kTalvoUnit_AbsoluteCents;
  case IParam::kUnitSemitones:
    return kTalvoUnit_Semitones;
  case IParam::kUnitMIDINote:
    return kTalvoUnit_MIDINoteNumber;
  case IParam::kUnitMIDICC:
    return kTalvoUnit_MIDIController;
  case IParam::kUnitCustom:
    break;
  }
  // Custom units, and any unit the switch does not list, end here: a parameter with a label
  // reports a custom unit, one without reports generic.
  return param.GetLabel()[0] ? kTalvoUnit_Custom : kTalvoUnit_Generic;
}

// Builds the host's description of one parameter; the struct is zeroed first, so text fields and
// unset members hold no leftover bytes.
TalvoParameterInfo MakeParameterInfo(const IParam& param)
{
  TalvoParameterInfo info;
  std::memset(&info, 0, sizeof(info));
  CopyText(info.name, sizeof(info.name), param.GetName());
  CopyText(info.unitName, sizeof(info.unitName), param.GetLabel());
  info.unit = UnitOf(param);
  info.flags = kTalvoParameterFlag_Readable | kTalvoParameterFlag_Writable;
  if (!param.GetCanAutomate())
    info.flags |= kTalvoParameterFlag_CannotAutomate;
  if (param.GetStepped())
    info.flags |= kTalvoParameterFlag_Stepped;
  if (param.NDisplayTexts() > 0)
    info.flags |= kTalvoParameterFlag_HasValueStrings;
  info.minValue = param.GetMin();
  info.maxValue = param.GetMax();
  info.defaultValue = param.GetDefault();
  info.step = param.GetStep();
  info.displayPrecision = param.GetDisplayPrecision();
  return info;
}
} // namespace

// One row of the property table: a property ID, where it may be asked, and three functions.
// Describe checks the place and then calls shape; GetProperty and SetProperty call get or set only
// after that check has passed.
struct IPlugAUWrapper::PropertyRow
{
  // Where a property lives: the scope and what its element names.
  enum EPlace
  {
    kInputBuses, // the input scope, element = bus
    kBuses,      // the input or the output scope, element = bus
    kEveryScope, // any scope that has buses, element 0
    kParameters, // the global scope, element = parameter
    kGlobal      // the global scope, element 0
  };

  TalvoPropertyID property;
  EPlace place;
  // Its size now, and whether a value the host writes must have exactly that size; another status
  // where the property does not exist (a parameter without texts, no editor). writable is the
  // table's: whether set is given.
  PropertyShape (*shape)(const IPlugAUWrapper& w, TalvoElement element);
  // Writes the value into out, which holds capacity bytes (at least the shape's size); written
  // starts at the shape's size and changes only for a value that can differ from it.
  TalvoStatus (*get)(IPlugAUWrapper& w, TalvoScope scope, TalvoElement element, uint8_t* out,
                     uint32_t capacity, uint32_t& written);
  // Takes a value of the host's, already checked against the shape; null for a property the host
  // may only read.
  TalvoStatus (*set)(IPlugAUWrapper& w, TalvoScope scope, TalvoElement element, const void* in,
                     uint32_t size);

  // Fixed and Varying differ in the last field, which SetProperty reads as whether the host's size
  // must equal size exactly. writable stays false here and Describe fills it in.
  static PropertyShape Fixed(uint32_t size) { return PropertyShape{kTalvoNoErr, size, false, true}; }
  static PropertyShape Varying(uint32_t size) { return PropertyShape{kTalvoNoErr, size, false, false}; }
  // Absent carries a refusal status with size 0; Describe returns it unchanged, so GetPropertyInfo
  // reports that status.
  static PropertyShape Absent(TalvoStatus status) { return PropertyShape{status, 0, false, true}; }
  template <typename T> static PropertyShape FixedOf(const IPlugAUWrapper&, TalvoElement)
  {
    return Fixed(sizeof(T));
  }
};

// Linear search over the table; an unknown ID gives null, which Describe turns into
// kTalvoErr_InvalidProperty.
const IPlugAUWrapper::PropertyRow* IPlugAUWrapper::FindProperty(TalvoPropertyID property)
{
  using W = IPlugAUWrapper;
  using R = PropertyRow;
  // Built once, on the first call, as a function-local static; the rows' lambdas capture nothing,
  // so they convert to the plain function pointers each row holds.
  static const PropertyRow kProperties[] = {
      {kTalvoProperty_StreamFormat, R::kBuses, &R::FixedOf<TalvoStreamFormat>,
       [](W& w, TalvoScope scope, TalvoElement element, uint8_t* out, uint32_t, uint32_t&) -> TalvoStatus
       {
         // Channels come from the bus that was asked for; the rate is the plug-in's single rate,
         // shared by every bus.
         Store(out, TalvoStreamFormat{w.mPlug.SampleRate(),
                                      static_cast<uint32_t>(w.BusChannels(scope, element)), kBitsPerSample});
         return kTalvoNoErr;
       },
       [](W& w, TalvoScope scope, TalvoElement element, const void* in, uint32_t) -> TalvoStatus
       {
         const TalvoStreamFormat format = Load<TalvoStreamFormat>(in);
         // Clamped to the int range before the cast, so a huge count stays positive and the layout
         // check refuses it instead of seeing a negative number.
         const int channels = static_cast<int>(std::min<uint32_t>(format.channelsPerFrame, 0x7fffffff));
         // The range check refuses a NaN too: every comparison with it is false.
         if (format.bitsPerChannel != kBitsPerSample ||
             !(format.sampleRate >= kMinSampleRate && format.sampleRate <= kMaxSampleRate) ||
             !IAUBusLayout::Allows(w.mPlug, scope, element, channels))
           return kTalvoErr_FormatNotSupported;
         // The format the bus already has changes nothing: render may be reading the layout and the
         // rate right now, and neither is written again nor the plug-in reset.
         if (format.sampleRate == w.mPlug.SampleRate() && channels == w.BusChannels(scope, element))
           return kTalvoNoErr;
         // Render's buffers and the channel layout were fixed at initialisation.
         if (w.IsInitialized() &&
             (format.sampleRate != w.mPlug.SampleRate() || channels != w.BusChannels(scope, element)))
           return kTalvoErr_Initialized;
         // Only the named bus changes its channel count, but the sample rate belongs to the
         // plug-in, so setting it on one bus sets it for all. The reset then applies both.
         w.mBuses.SetChannels(scope, element, channels);
         w.mPlug.SetSampleRate(format.sampleRate);
         w.ResetPlug();
         return kTalvoNoErr;
       }},
      {kTalvoProperty_MaximumFramesPerSlice, R::kGlobal, &R::FixedOf<uint32_t>,
       [](W& w, TalvoScope, TalvoElement, uint8_t* out, uint32_t, uint32_t&) -> TalvoStatus
       {
         Store(out, static_cast<uint32_t>(w.mPlug.BlockSize()));
         return kTalvoNoErr;
       },
       [](W& w, TalvoScope, TalvoElement, const void* in, uint32_t) -> TalvoStatus
       {
         const uint32_t frames = Load<uint32_t>(in);
         // Zero frames and anything above kMaxFramesLimit are refused before the initialised
         // check, so a bad value reports InvalidPropertyValue even while initialised.
         if (frames == 0 || frames > kMaxFramesLimit)
           return kTalvoErr_InvalidPropertyValue;
         // Once initialised, only the current size is accepted; that value still goes through and
         // resets the plug-in.
         if (w.IsInitialized() && static_cast<int>(frames) != w.mPlug.BlockSize())
           return kTalvoErr_Initialized;
         w.mPlug.SetBlockSize(static_cast<int>(frames));
         w.ResetPlug();
         return kTalvoNoErr;
       }},
      {kTalvoProperty_SupportedChannelConfigs, R::kGlobal,
       [](const W& w, TalvoElement)
       { return R::Varying(static_cast<uint32_t>(w.mPlug.NIOConfigs()) * sizeof(TalvoChannelConfig)); },
       [](W& w, TalvoScope, TalvoElement, uint8_t* out, uint32_t, uint32_t&) -> TalvoStatus
       {
         // One triple per I/O config: the channel counts of the first two input buses and of the
         // first output bus, with 0 where a bus is missing. A config with one stereo input and one
         // stereo output gives {2, 0, 2}.
         for (int i = 0; i < w.mPlug.NIOConfigs(); ++i)
         {
           const IOConfig* config = w.mPlug.GetIOConfig(i);
           const TalvoChannelConfig c{config->NBuses(kInput) > 0 ? config->mBuses[kInput][0] : 0,
                                      config->NBuses(kInput) > 1 ? config->mBuses[kInput][1] : 0,
                                      config->NBuses(kOutput) > 0 ? config->mBuses[kOutput][0] : 0};
           Store(out + static_cast<size_t>(i) * sizeof(c), c);
         }
         return kTalvoNoErr;
       },
       nullptr},
      {kTalvoProperty_ElementCount, R::kEveryScope, &R::FixedOf<uint32_t>,
       [](W& w, TalvoScope scope, TalvoElement, uint8_t* out, uint32_t, uint32_t&) -> TalvoStatus
       {
         Store(out, static_cast<uint32_t>(w.mBuses.NBuses(scope)));
         return kTalvoNoErr;
       },
       nullptr},
      {kTalvoProperty_ParameterList, R::kGlobal,
       [](const W& w, TalvoElement)
       { return R::Varying(static_cast<uint32_t>(w.mPlug.NParams()) * sizeof(TalvoParameterID)); },
       [](W& w, TalvoScope, TalvoElement, uint8_t* out, uint32_t, uint32_t&) -> TalvoStatus
       {
         // Parameter IDs are the indexes 0 to NParams - 1, the same numbers the parameter
         // properties take as element.
         for (int i = 0; i < w.mPlug.NParams(); ++i)
           Store(out + static_cast<size_t>(i) * sizeof(TalvoParameterID), static_cast<TalvoParameterID>(i));
         return kTalvoNoErr;
       },
       nullptr},
      {kTalvoProperty_ParameterInfo, R::kParameters, &R::FixedOf<TalvoParameterInfo>,
       [](W& w, TalvoScope, TalvoElement element, uint8_t* out, uint32_t, uint32_t&) -> TalvoStatus
       {
         // Describe has already refused any element for which GetParam gives null, so the pointer
         // is dereferenced here without a check.
         Store(out, MakeParameterInfo(*w.mPlug.GetParam(static_cast<int>(element))));
         return kTalvoNoErr;
       },
       nullptr},
      {kTalvoProperty_ParameterValueStrings, R::kParameters,
       [](const W& w, TalvoElement element)
       {
         // A parameter without display texts does not have this property at all: both info and get
         // report kTalvoErr_InvalidProperty for it.
         const IParam& param = *w.mPlug.GetParam(static_cast<int>(element));
         if (param.NDisplayTexts() == 0)
           return R::Absent(kTalvoErr_InvalidProperty);
         return R::Varying(static_cast<uint32_t>(param.NDisplayTexts()) * sizeof(TalvoParameterValueString));
       },
       [](W& w, TalvoScope, TalvoElement element, uint8_t* out, uint32_t, uint32_t&) -> TalvoStatus
       {
         const IParam& param = *w.mPlug.GetParam(static_cast<int>(element));
         for (int i = 0; i < param.NDisplayTexts(); ++i)
         {
           TalvoParameterValueString entry;
           // Zeroed so the text buffer carries no leftover bytes past the terminator.
           // GetDisplayTextAtIdx writes the entry's value through the pointer while returning its
           // text.
           std::memset(&entry, 0, sizeof(entry));
           entry.value = 0.0;
           CopyText(entry.text, sizeof(entry.text), param.GetDisplayTextAtIdx(i, &entry.value));
           Store(out + static_cast<size_t>(i) * sizeof(entry), entry);
         }
         return kTalvoNoErr;
       },
       nullptr},
      {kTalvoProperty_ParameterValue, R::kParameters, &R::FixedOf<double>,
       [](W& w, TalvoScope, TalvoElement element, uint8_t* out, uint32_t, uint32_t&) -> TalvoStatus
       {
         // The current value as the parameter holds it. There is no setter here, so the host
         // cannot write a value through this property.
         Store(out, w.mPlug.GetParam(static_cast<int>(element))->Value());
         return kTalvoNoErr;
       },
       nullptr},
      {kTalvoProperty_Latency, R::kGlobal, &R::FixedOf<double>,
       [](W& w, TalvoScope, TalvoElement, uint8_t* out, uint32_t, uint32_t&) -> TalvoStatus
       {
         // Latency in seconds is the reported sample count divided by the rate: 64 samples at
         // 48000 Hz gives about 0.00133 s. A rate of 0 reports 0 instead of dividing by zero.
         const double rate = w.mPlug.SampleRate();
         Store(out, rate > 0.0 ? static_cast<double>(w.mPlug.ReportedLatency()) / rate : 0.0);
         return kTalvoNoErr;
       },
       nullptr},
      {kTalvoProperty_ClassInfo, R::kGlobal,
       [](const W& w, TalvoElement)
       {
         // The whole state is serialised only to learn its size.
         IStateChunk state;
         w.mPlug.GetState(state);
         return R::Varying(static_cast<uint32_t>(state.Size()));
       },
       [](W& w, TalvoScope, TalvoElement, uint8_t* out, uint32_t capacity, uint32_t& written) -> TalvoStatus
       {
         // The state is serialised afresh; a value changed since the size was asked can change it.
         IStateChunk state;
         w.mPlug.GetState(state);
         // A state that has grown since the host sized its buffer is refused rather than cut
         // short.
         if (static_cast<uint32_t>(state.Size()) > capacity)
           return kTalvoErr_InvalidPropertySize;
         if (state.Size() > 0)
           std::memcpy(out, state.GetData(), static_cast<size_t>(state.Size()));
         // Tells GetProperty the real length, which may be shorter than the buffer the host passed
         // in.
         written = static_cast<uint32_t>(state.Size());
         return kTalvoNoErr;
       },
       [](W& w, TalvoScope, TalvoElement, const void* in, uint32_t size) -> TalvoStatus
       {
         const uint8_t* bytes = static_cast<const uint8_t*>(in);
         // Sizes beyond the int range are clamped, so the count passed on stays positive.
         const int n = static_cast<int>(std::min<uint32_t>(size, 0x7fffffff));
         // A restorer installed on the wrapper takes precedence over the plug-in's own SetState. A
         // false from either becomes InvalidPropertyValue, and SetProperty then sends no
         // notification.
         const bool restored =
             w.mStateRestorer ? w.mStateRestorer(w.mPlug, bytes, n) : w.mPlug.SetState(bytes, n);
         return restored ? kTalvoNoErr : kTalvoErr_InvalidPropertyValue;
       }},
      {kTalvoProperty_BypassEffect, R::kGlobal, &R::FixedOf<uint32_t>,
       [](W& w, TalvoScope, TalvoElement, uint8_t* out, uint32_t, uint32_t&) -> TalvoStatus
       {
         Store(out, static_cast<uint32_t>(w.mPlug.IsBypassed() ? 1 : 0));
         return kTalvoNoErr;
       },
       [](W& w, TalvoScope, TalvoElement, const void* in, uint32_t) -> TalvoStatus
       {
         // Any nonzero word turns bypass on. The reset follows every write, including one that
         // repeats the current state.
         w.mPlug.SetBypassed(Load<uint32_t>(in) != 0);
         w.ResetPlug();
         return kTalvoNoErr;
       }},
      {kTalvoProperty_OfflineRender, R::kGlobal, &R::FixedOf<uint32_t>,
       [](W& w, TalvoScope, TalvoElement, uint8_t* out, uint32_t, uint32_t&) -> TalvoStatus
       {
         Store(out, static_cast<uint32_t>(w.mPlug.IsRenderingOffline() ? 1 : 0));
         return kTalvoNoErr;
       },
       [](W& w, TalvoScope, TalvoElement, const void* in, uint32_t) -> TalvoStatus
       {
         // Same rules as bypass: any nonzero word counts as true, and each write resets the
         // plug-in.
         w.mPlug.SetRenderingOffline(Load<uint32_t>(in) != 0);
         w.ResetPlug();
         return kTalvoNoErr;
       }},
      {kTalvoProperty_ViewClassName, R::kGlobal,
       [](const W& w, TalvoElement)
       {
         WDL_String name;
         // When GetViewClassInfo returns false the property is absent; otherwise its size counts
         // the name plus its terminator.
         if (!w.mPlug.GetViewClassInfo(name))
           return R::Absent(kTalvoErr_InvalidProperty);
         return R::Varying(static_cast<uint32_t>(std::strlen(name.Get()) + 1));
       },
       [](W& w, TalvoScope, TalvoElement, uint8_t* out, uint32_t, uint32_t& written) -> TalvoStatus
       {
         WDL_String name;
         w.mPlug.GetViewClassInfo(name);
         // written holds the shape's size, the name's length plus one, so the terminating zero is
         // copied as well.
         std::memcpy(out, name.Get(), written);
         return kTalvoNoErr;
       },
       nullptr},
      {kTalvoProperty_HostName, R::kGlobal,
       [](const W& w, TalvoElement) { return R::Varying(static_cast<uint32_t>(w.mHostName.size() + 1)); },
       [](W& w, TalvoScope, TalvoElement, uint8_t* out, uint32_t, uint32_t& written) -> TalvoStatus
       {
         std::memcpy(out, w.mHostName.c_str(), written);
         return kTalvoNoErr;
       },
       [](W& w, TalvoScope, TalvoElement, const void* in, uint32_t size) -> TalvoStatus
       {
         const char* text = static_cast<const char*>(in);
         // strnlen stops at the first zero or after size bytes, so a value without a terminator is
         // taken whole and nothing past it is read.
         w.mHostName.assign(text, strnlen(text, size));
         return kTalvoNoErr;
       }},
      {kTalvoProperty_SetRenderCallback, R::kInputBuses, &R::FixedOf<TalvoRenderCallbackStruct>,
       [](W& w, TalvoScope, TalvoElement element, uint8_t* out, uint32_t, uint32_t&) -> TalvoStatus
       {
         Store(out, w.InputCallback(element));
         return kTalvoNoErr;
       },
       [](W& w, TalvoScope, TalvoElement element, const void* in, uint32_t) -> TalvoStatus
       {
         // Render may be pulling through the old connection right now: it reads the pair whole, the
         // old one or this one. Property calls come from one thread, so there is one writer.
         const TalvoRenderCallbackStruct callback = Load<TalvoRenderCallbackStruct>(in);
         // Describe has limited element to the input buses, which keeps the index inside
         // mInputCallbacks. A null inputProc is stored too, and render then treats that bus as
         // unconnected.
         w.mInputCallbacks[element].Write({WordOf(callback.inputProc), WordOf(callback.inputProcRefCon)});
         return kTalvoNoErr;
       }},
  };
  for (const PropertyRow& row : kProperties)
    if (row.property == property)
      return &row;
  return nullptr;
}

// Checks scope, then element, for the row's place, and only then asks the row's shape. The first
// failing check decides the result, so a wrong scope is reported before a wrong element.
IPlugAUWrapper::PropertyShape IPlugAUWrapper::Describe(const PropertyRow* row, TalvoScope scope,
                                                       TalvoElement element) const
{
  if (!row)
    return PropertyRow::Absent(kTalvoErr_InvalidProperty);
  switch (row->place)
  {
  case PropertyRow::kInputBuses:
  case PropertyRow::kBuses:
    // Input is always allowed; output is allowed only for kBuses, so asking for a render callback
    // on an output bus reports InvalidScope.
    if (scope != kTalvoScope_Input && (scope != kTalvoScope_Output || row->place == PropertyRow::kInputBuses))
      return PropertyRow::Absent(kTalvoErr_InvalidScope);
    // Each scope's own bus count bounds the element: with two input buses, element 2 on the input
    // scope is refused.
    if (element >= static_cast<TalvoElement>(mBuses.NBuses(scope)))
      return PropertyRow::Absent(kTalvoErr_InvalidElement);
    break;
  case PropertyRow::kEveryScope:
    if (mBuses.NBuses(scope) == 0)
      return PropertyRow::Absent(kTalvoErr_InvalidScope);
    if (element != 0)
      return PropertyRow::Absent(kTalvoErr_InvalidElement);
    break;
  case PropertyRow::kParameters:
    if (scope != kTalvoScope_Global)
      return PropertyRow::Absent(kTalvoErr_InvalidScope);
    // The element is clamped to the int range before the cast, so a huge element asks GetParam for
    // a large positive index. A null answer is reported as no such parameter.
    if (!mPlug.GetParam(static_cast<int>(std::min<TalvoElement>(element, 0x7fffffff))))
      return PropertyRow::Absent(kTalvoErr_InvalidParameter);
    break;
  case PropertyRow::kGlobal:
    if (scope != kTalvoScope_Global)
      return PropertyRow::Absent(kTalvoErr_InvalidScope);
    if (element != 0)
      return PropertyRow::Absent(kTalvoErr_InvalidElement);
    break;
  }
  // The shape is asked only now, so each shape function may assume a valid element, as the
  // parameter shapes do when they dereference GetParam.
  PropertyShape shape = row->shape(*this, element);
  // A property counts as writable only when it exists here and its row has a setter.
  shape.writable = shape.status == kTalvoNoErr && row->set != nullptr;
  return shape;
}

TalvoStatus IPlugAUWrapper::GetPropertyInfo(TalvoPropertyID property, TalvoScope scope, TalvoElement element,
                                            uint32_t* outDataSize, uint8_t* outWritable)
{
  const PropertyShape s = Describe(FindProperty(property), scope, element);
  if (s.status != kTalvoNoErr)
    return s.status;
  if (outDataSize)
    *outDataSize = s.size;
  if (outWritable)
    *outWritable = s.writable ? 1 : 0;
  return kTalvoNoErr;
}

TalvoStatus IPlugAUWrapper::GetProperty(TalvoPropertyID property, TalvoScope scope, TalvoElement element,
                                        void* outData, uint32_t* ioDataSize)
{
  const PropertyRow* row = FindProperty(property);
  const PropertyShape s = Describe(row, scope, element);
  if (s.status != kTalvoNoErr)
    return s.status;
  // The null check comes after Describe, so an unknown property reports InvalidProperty even when
  // the pointers are null.
  if (!outData || !ioDataSize)
    return kTalvoErr_NullPointer;
  // The host's buffer must hold at least the current size. It may be larger, and *ioDataSize then
  // says how much was used.
  if (*ioDataSize < s.size)
    return kTalvoErr_InvalidPropertySize;
  // written starts at the shape's size; only ClassInfo's get lowers it.
  uint32_t written = s.size;
  const TalvoStatus status =
      row->get(*this, scope, element, static_cast<uint8_t*>(outData), *ioDataSize, written);
  if (status != kTalvoNoErr)
    return status;
  *ioDataSize = written;
  return kTalvoNoErr;
}

// Refusals come in this order: unknown or misplaced property, no setter, null data, then a wrong
// size for a fixed-size property. Varying properties such as ClassInfo and HostName accept any
// size.
TalvoStatus IPlugAUWrapper::SetProperty(TalvoPropertyID property, TalvoScope scope, TalvoElement element,
                                        const void* inData, uint32_t inDataSize)
{
  const PropertyRow* row = FindProperty(property);
  const PropertyShape s = Describe(row, scope, element);
  if (s.status != kTalvoNoErr)
    return s.status;
  if (!s.writable)
    return kTalvoErr_PropertyNotWritable;
  if (!inData)
    return kTalvoErr_NullPointer;
  if (s.fixedSize && inDataSize != s.size)
    return kTalvoErr_InvalidPropertySize;
  const TalvoStatus status = row->set(*this, scope, element, inData, inDataSize);
  // Listeners hear only of writes the setter accepted.
  if (status == kTalvoNoErr)
    NotifyProperty(property, scope, element);
  return status;
}
} // namespace iplug
