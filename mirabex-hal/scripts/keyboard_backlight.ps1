# Keyboard backlight: finds one interface (Framework tools, ThinkPad power-management driver,
# HID backlight collection, Lenovo WMI), reads its level, sets it in write mode, and prints one
# JSON line: available, known, level, max_level, source, applied, verified, reason.
param(
    [ValidateSet('read', 'write')]
    [string]$Mode = 'read',
    [int]$Level = 0,
    [string]$FrameworkDir = ''
)

$ErrorActionPreference = 'Stop'
[Console]::OutputEncoding = [System.Text.Encoding]::UTF8

$Result = [ordered]@{
    available = $false
    known     = $false
    level     = 0
    max_level = 2
    source    = ''
    applied   = $false
    verified  = $false
    reason    = ''
}
$Errors = New-Object System.Collections.Generic.List[string]

# A probe works on its own copy; only a probe that completes gets its record printed, so a
# probe that fails halfway leaves nothing of itself behind.
function Copy-Result($Record) {
    $copy = [ordered]@{}
    foreach ($key in $Record.Keys) { $copy[$key] = $Record[$key] }
    return $copy
}

function Emit-Result($Record) {
    [Console]::Out.WriteLine(($Record | ConvertTo-Json -Compress -Depth 4))
    exit 0
}

# The first error stored wins.
function Add-Error($Record, [string]$Text) {
    if ([string]::IsNullOrWhiteSpace($Record.reason)) { $Record.reason = $Text }
}

function Get-ErrorText($ErrorRecord) {
    $exception = $ErrorRecord.Exception
    while ($null -ne $exception.InnerException) { $exception = $exception.InnerException }
    return $exception.Message
}

function Limit-Value([int]$Value, [int]$Low, [int]$High) {
    return [Math]::Min([Math]::Max($Value, $Low), $High)
}

# ---------------------------------------------------------------- Framework tools

function Invoke-FrameworkTool([string]$Name, [string[]]$Arguments) {
    $path = Join-Path $FrameworkDir $Name
    if (-not (Test-Path -LiteralPath $path -PathType Leaf)) { return $null }
    # Native standard error must not stop the script; it is part of the text read.
    $ErrorActionPreference = 'Continue'
    $lines = & $path @Arguments 2>&1 | ForEach-Object { "$_" }
    return ($lines -join "`n")
}

function Get-FrameworkPercent([string]$Text) {
    if ([string]::IsNullOrEmpty($Text)) { return $null }
    $match = [regex]::Match($Text, '(\d{1,3})\s*%')
    if ($match.Success) { return [int]$match.Groups[1].Value }
    return $null
}

function Get-FrameworkLevel([int]$Percent) {
    if ($Percent -ge 75) { return 2 }
    if ($Percent -ge 25) { return 1 }
    return 0
}

function Read-FrameworkPercent([string]$Tool) {
    if ($Tool -eq 'framework_tool') {
        return Get-FrameworkPercent (Invoke-FrameworkTool 'framework_tool.exe' @('--kblight'))
    }
    return Get-FrameworkPercent (Invoke-FrameworkTool 'qmk_hid.exe' @('via', '--backlight'))
}

if ($FrameworkDir -ne '') {
    try {
        $probe = Copy-Result $Result
        $tool = $null
        $percent = Read-FrameworkPercent 'framework_tool'
        if ($null -ne $percent) {
            $tool = 'framework_tool'
        } else {
            $percent = Read-FrameworkPercent 'qmk_hid'
            if ($null -ne $percent) { $tool = 'qmk_hid' }
        }
        if ($null -ne $tool) {
            $probe.available = $true
            $probe.source = 'framework'
            $probe.max_level = 2
            $probe.known = $true
            $probe.level = Get-FrameworkLevel $percent
            if ($Mode -eq 'write') {
                if ($Level -lt 0 -or $Level -gt 2) {
                    Add-Error $probe 'niveau hors limites'
                } else {
                    $target = @(0, 50, 100)[$Level]
                    if ($tool -eq 'framework_tool') {
                        $null = Invoke-FrameworkTool 'framework_tool.exe' @('--kblight', "$target")
                    } else {
                        $null = Invoke-FrameworkTool 'qmk_hid.exe' @('via', '--backlight', "$target")
                    }
                    $probe.applied = $true
                    $after = Read-FrameworkPercent $tool
                    if ($null -ne $after) {
                        $probe.level = Get-FrameworkLevel $after
                        $probe.verified = ($probe.level -eq $Level)
                    } else {
                        $probe.level = $Level
                        Add-Error $probe 'commande Framework envoyee ; confirmation indisponible'
                    }
                }
            }
            Emit-Result $probe
        }
    } catch {
        Add-Error $Result ('Framework : ' + (Get-ErrorText $_))
    }
}

# ---------------------------------------------------------------- ThinkPad power-management driver

$TpSource = @'
using System;
using System.Runtime.InteropServices;
using Microsoft.Win32.SafeHandles;

public class TpKbState {
    public int Level;
    public int MaxLevel;
    public bool Ready;
    public bool Flag21;
    public int Raw;
}

public static class TpKbBacklight {
    [DllImport("kernel32.dll", SetLastError = true, CharSet = CharSet.Unicode)]
    static extern SafeFileHandle CreateFile(string name, uint access, uint share, IntPtr security,
                                            uint disposition, uint flags, IntPtr template);

    [DllImport("kernel32.dll", SetLastError = true)]
    static extern bool DeviceIoControl(SafeFileHandle device, uint code, byte[] input, uint inputSize,
                                       byte[] output, uint outputSize, out uint returned, IntPtr overlapped);

    const uint GetStateCode = 2238080;
    const uint SetStateCode = 2238084;

    static int Call(uint code, int argument) {
        using (SafeFileHandle device = CreateFile(@"\\.\IBMPmDrv", 0x80000000, 1, IntPtr.Zero, 3, 0, IntPtr.Zero)) {
            if (device.IsInvalid) {
                throw new InvalidOperationException("IBMPmDrv absent (erreur " + Marshal.GetLastWin32Error() + ")");
            }
            byte[] input = BitConverter.GetBytes(argument);
            byte[] output = new byte[4];
            uint returned;
            if (!DeviceIoControl(device, code, input, 4, output, 4, out returned, IntPtr.Zero)) {
                throw new InvalidOperationException("DeviceIoControl " + code + " (erreur " + Marshal.GetLastWin32Error() + ")");
            }
            return BitConverter.ToInt32(output, 0);
        }
    }

    static TpKbState Decode(int state) {
        TpKbState s = new TpKbState();
        s.Raw = state;
        s.Level = state & 0xF;
        s.MaxLevel = (state >> 8) & 0xF;
        s.Ready = (state & 0x000F0000) == 0x00050000;
        s.Flag21 = (state & 0x00200000) != 0;
        return s;
    }

    public static TpKbState Read() {
        return Decode(Call(GetStateCode, 0));
    }

    public static void Write(int level) {
        TpKbState s = Decode(Call(GetStateCode, 0));
        if (!s.Ready) {
            throw new InvalidOperationException("retroeclairage non pret (0x" + s.Raw.ToString("X") + ")");
        }
        int argument = (s.Flag21 ? 0x100 : 0) | (s.Raw & 0xF0) | level;
        Call(SetStateCode, argument);
    }
}
'@

try {
    if (-not ('TpKbBacklight' -as [type])) { Add-Type -TypeDefinition $TpSource -Language CSharp }
    $state = [TpKbBacklight]::Read()
    if ($state.Ready) {
        $probe = Copy-Result $Result
        $max = Limit-Value $state.MaxLevel 1 2
        $probe.available = $true
        $probe.known = $true
        $probe.max_level = $max
        $probe.level = Limit-Value $state.Level 0 $max
        $probe.source = 'thinkpad-pm'
        if ($Mode -eq 'write') {
            if ($Level -lt 0 -or $Level -gt $max) {
                Add-Error $probe 'niveau hors limites'
            } else {
                try {
                    [TpKbBacklight]::Write($Level)
                    $probe.applied = $true
                    $after = [TpKbBacklight]::Read()
                    $probe.level = Limit-Value $after.Level 0 $max
                    $probe.verified = ($probe.level -eq $Level)
                    if (-not $probe.verified) { Add-Error $probe 'lecture de confirmation differente' }
                } catch {
                    $probe.known = $false
                    Add-Error $probe (Get-ErrorText $_)
                }
            }
        }
        Emit-Result $probe
    } else {
        $Errors.Add('ThinkPad PM : retroeclairage non pret')
    }
} catch {
    $text = Get-ErrorText $_
    if ($text -notlike '*IBMPmDrv absent*') { $Errors.Add('ThinkPad PM : ' + $text) }
}

# ---------------------------------------------------------------- HID keyboard backlight

$HidSource = @'
using System;
using System.Runtime.InteropServices;
using Microsoft.Win32.SafeHandles;

public class HidKbDevice {
    public string Path;
    public bool HasOutput;
    public bool HasFeature;
    public int OutputLength;
    public int FeatureLength;
    public byte OutputReportId;
    public byte FeatureReportId;
    public int Min;
    public int Max;
    public int FeatureMin;
    public int FeatureMax;
}

public class HidKbReading {
    public bool Ok;
    public int Raw;
    public int Min;
    public int Max;
}

public static class HidKbBacklight {
    const int Success = 0x00110000;
    const int OutputReport = 1;
    const int FeatureReport = 2;
    const ushort UsagePage = 0x0C;
    const ushort LevelUsage = 0x7B;

    [StructLayout(LayoutKind.Sequential)]
    struct InterfaceData {
        public int Size;
        public Guid ClassGuid;
        public int Flags;
        public IntPtr Reserved;
    }

    [DllImport("hid.dll")] static extern void HidD_GetHidGuid(out Guid guid);
    [DllImport("hid.dll", SetLastError = true)] static extern bool HidD_GetPreparsedData(SafeFileHandle device, out IntPtr data);
    [DllImport("hid.dll")] static extern bool HidD_FreePreparsedData(IntPtr data);
    [DllImport("hid.dll", SetLastError = true)] static extern bool HidD_GetFeature(SafeFileHandle device, byte[] report, int length);
    [DllImport("hid.dll", SetLastError = true)] static extern bool HidD_SetFeature(SafeFileHandle device, byte[] report, int length);
    [DllImport("hid.dll", SetLastError = true)] static extern bool HidD_SetOutputReport(SafeFileHandle device, byte[] report, int length);
    [DllImport("hid.dll")] static extern int HidP_GetCaps(IntPtr data, byte[] caps);
    [DllImport("hid.dll")] static extern int HidP_GetValueCaps(int type, byte[] caps, ref ushort count, IntPtr data);
    [DllImport("hid.dll")] static extern int HidP_GetUsageValue(int type, ushort page, ushort link, ushort usage,
                                                                out uint value, IntPtr data, byte[] report, uint length);
    [DllImport("hid.dll")] static extern int HidP_SetUsageValue(int type, ushort page, ushort link, ushort usage,
                                                                uint value, IntPtr data, byte[] report, uint length);
    [DllImport("setupapi.dll", SetLastError = true, CharSet = CharSet.Unicode)]
    static extern IntPtr SetupDiGetClassDevs(ref Guid guid, IntPtr enumerator, IntPtr parent, int flags);
    [DllImport("setupapi.dll", SetLastError = true)]
    static extern bool SetupDiEnumDeviceInterfaces(IntPtr set, IntPtr info, ref Guid guid, int index, ref InterfaceData data);
    [DllImport("setupapi.dll", SetLastError = true, CharSet = CharSet.Unicode)]
    static extern bool SetupDiGetDeviceInterfaceDetail(IntPtr set, ref InterfaceData data, IntPtr detail, int size,
                                                       out int required, IntPtr info);
    [DllImport("setupapi.dll")] static extern bool SetupDiDestroyDeviceInfoList(IntPtr set);
    [DllImport("kernel32.dll", SetLastError = true, CharSet = CharSet.Unicode)]
    static extern SafeFileHandle CreateFile(string name, uint access, uint share, IntPtr security,
                                            uint disposition, uint flags, IntPtr template);
    [DllImport("kernel32.dll", SetLastError = true)]
    static extern bool WriteFile(SafeFileHandle file, byte[] data, int length, out int written, IntPtr overlapped);

    static SafeFileHandle Open(string path) {
        return CreateFile(path, 0x80000000 | 0x40000000, 1 | 2, IntPtr.Zero, 3, 0x80, IntPtr.Zero);
    }

    // Layout of HIDP_VALUE_CAPS (72 bytes): page at 0, report id at 2, IsRange at 12, logical
    // minimum and maximum at 40 and 44, usage (or usage range) at 56 and 58.
    static int FindValue(int type, int count, IntPtr data, out byte reportId, out int min, out int max) {
        reportId = 0; min = 0; max = 0;
        if (count <= 0) return -1;
        byte[] caps = new byte[72 * count];
        ushort length = (ushort)count;
        if (HidP_GetValueCaps(type, caps, ref length, data) != Success) return -1;
        for (int i = 0; i < length; i++) {
            int o = i * 72;
            if (BitConverter.ToUInt16(caps, o) != UsagePage) continue;
            bool isRange = caps[o + 12] != 0;
            ushort first = BitConverter.ToUInt16(caps, o + 56);
            ushort last = isRange ? BitConverter.ToUInt16(caps, o + 58) : first;
            if (LevelUsage < first || LevelUsage > last) continue;
            reportId = caps[o + 2];
            min = BitConverter.ToInt32(caps, o + 40);
            max = BitConverter.ToInt32(caps, o + 44);
            return i;
        }
        return -1;
    }

    static HidKbDevice Inspect(string path) {
        using (SafeFileHandle device = Open(path)) {
            if (device.IsInvalid) return null;
            IntPtr data;
            if (!HidD_GetPreparsedData(device, out data)) return null;
            try {
                byte[] caps = new byte[64];
                if (HidP_GetCaps(data, caps) != Success) return null;
                if (BitConverter.ToUInt16(caps, 2) != UsagePage || BitConverter.ToUInt16(caps, 0) != 0x07) return null;
                HidKbDevice found = new HidKbDevice();
                found.Path = path;
                found.OutputLength = BitConverter.ToUInt16(caps, 6);
                found.FeatureLength = BitConverter.ToUInt16(caps, 8);
                byte outputId, featureId;
                int outputMin, outputMax, featureMin, featureMax;
                found.HasOutput = FindValue(OutputReport, BitConverter.ToUInt16(caps, 54), data, out outputId, out outputMin, out outputMax) >= 0;
                found.HasFeature = FindValue(FeatureReport, BitConverter.ToUInt16(caps, 60), data, out featureId, out featureMin, out featureMax) >= 0;
                if (!found.HasOutput && !found.HasFeature) return null;
                found.OutputReportId = outputId;
                found.FeatureReportId = featureId;
                found.Min = found.HasOutput ? outputMin : featureMin;
                found.Max = found.HasOutput ? outputMax : featureMax;
                found.FeatureMin = featureMin;
                found.FeatureMax = featureMax;
                return found;
            } finally {
                HidD_FreePreparsedData(data);
            }
        }
    }

    public static HidKbDevice Find() {
        Guid guid;
        HidD_GetHidGuid(out guid);
        IntPtr set = SetupDiGetClassDevs(ref guid, IntPtr.Zero, IntPtr.Zero, 0x02 | 0x10);
        if (set == IntPtr.Zero || set == new IntPtr(-1)) return null;
        try {
            for (int index = 0; ; index++) {
                InterfaceData item = new InterfaceData();
                item.Size = Marshal.SizeOf(typeof(InterfaceData));
                if (!SetupDiEnumDeviceInterfaces(set, IntPtr.Zero, ref guid, index, ref item)) return null;
                int required;
                SetupDiGetDeviceInterfaceDetail(set, ref item, IntPtr.Zero, 0, out required, IntPtr.Zero);
                if (required <= 0) continue;
                IntPtr detail = Marshal.AllocHGlobal(required);
                try {
                    Marshal.WriteInt32(detail, IntPtr.Size == 8 ? 8 : 6);
                    if (!SetupDiGetDeviceInterfaceDetail(set, ref item, detail, required, out required, IntPtr.Zero)) continue;
                    string path = Marshal.PtrToStringUni(new IntPtr(detail.ToInt64() + 4));
                    if (string.IsNullOrEmpty(path)) continue;
                    HidKbDevice found = Inspect(path);
                    if (found != null) return found;
                } finally {
                    Marshal.FreeHGlobal(detail);
                }
            }
        } finally {
            SetupDiDestroyDeviceInfoList(set);
        }
    }

    public static HidKbReading Read(HidKbDevice device) {
        HidKbReading reading = new HidKbReading();
        reading.Min = device.FeatureMin;
        reading.Max = device.FeatureMax;
        if (!device.HasFeature || device.FeatureLength <= 0) return reading;
        using (SafeFileHandle handle = Open(device.Path)) {
            if (handle.IsInvalid) return reading;
            IntPtr data;
            if (!HidD_GetPreparsedData(handle, out data)) return reading;
            try {
                byte[] report = new byte[device.FeatureLength];
                if (device.FeatureReportId != 0) report[0] = device.FeatureReportId;
                if (!HidD_GetFeature(handle, report, report.Length)) return reading;
                uint value;
                if (HidP_GetUsageValue(FeatureReport, UsagePage, 0, LevelUsage, out value, data, report, (uint)report.Length) != Success) return reading;
                reading.Raw = (int)value;
                reading.Ok = true;
                return reading;
            } finally {
                HidD_FreePreparsedData(data);
            }
        }
    }

    public static void Write(HidKbDevice device, int raw) {
        using (SafeFileHandle handle = Open(device.Path)) {
            if (handle.IsInvalid) {
                throw new InvalidOperationException("ouverture HID impossible (erreur " + Marshal.GetLastWin32Error() + ")");
            }
            IntPtr data;
            if (!HidD_GetPreparsedData(handle, out data)) throw new InvalidOperationException("descripteur HID illisible");
            try {
                bool sent = false;
                int lastError = 0;
                if (device.HasOutput && device.OutputLength > 0) {
                    byte[] report = new byte[device.OutputLength];
                    if (device.OutputReportId != 0) report[0] = device.OutputReportId;
                    int status = HidP_SetUsageValue(OutputReport, UsagePage, 0, LevelUsage, (uint)raw, data, report, (uint)report.Length);
                    if (status != Success) throw new InvalidOperationException("rapport Set Level refuse (0x" + status.ToString("X") + ")");
                    int written;
                    sent = WriteFile(handle, report, report.Length, out written, IntPtr.Zero);
                    if (!sent) sent = HidD_SetOutputReport(handle, report, report.Length);
                    if (!sent) lastError = Marshal.GetLastWin32Error();
                }
                if (!sent && device.HasFeature && device.FeatureLength > 0) {
                    byte[] report = new byte[device.FeatureLength];
                    if (device.FeatureReportId != 0) report[0] = device.FeatureReportId;
                    int status = HidP_SetUsageValue(FeatureReport, UsagePage, 0, LevelUsage, (uint)raw, data, report, (uint)report.Length);
                    if (status != Success) throw new InvalidOperationException("rapport Set Level refuse (0x" + status.ToString("X") + ")");
                    sent = HidD_SetFeature(handle, report, report.Length);
                    if (!sent) lastError = Marshal.GetLastWin32Error();
                }
                if (!sent) throw new InvalidOperationException("aucun rapport HID accepte (erreur " + lastError + ")");
            } finally {
                HidD_FreePreparsedData(data);
            }
        }
    }

    public static int MaxLevel(int min, int max) {
        return max > min + 1 ? 2 : 1;
    }

    public static int Normalize(int raw, int min, int max) {
        if (raw <= 0) return 0;
        if (raw <= min && min <= 0) return 0;
        if (MaxLevel(min, max) == 1) return 1;
        return raw >= min + (max - min) * 2.0 / 3.0 ? 2 : 1;
    }

    public static int RawFor(int level, int min, int max) {
        if (level <= 0) return (min <= 0 && max >= 0) ? 0 : min;
        if (MaxLevel(min, max) == 1) return max;
        if (level == 1) return Math.Max(min + 1, (int)(min + (max - min) * 0.4));
        return max;
    }
}
'@

try {
    if (-not ('HidKbBacklight' -as [type])) { Add-Type -TypeDefinition $HidSource -Language CSharp }
    $device = [HidKbBacklight]::Find()
    if ($null -ne $device) {
        $probe = Copy-Result $Result
        $probe.available = $true
        $probe.source = 'hid'
        $probe.max_level = [HidKbBacklight]::MaxLevel($device.Min, $device.Max)
        $reading = [HidKbBacklight]::Read($device)
        if ($reading.Ok) {
            $probe.known = $true
            $probe.level = [HidKbBacklight]::Normalize($reading.Raw, $reading.Min, $reading.Max)
        } else {
            Add-Error $probe 'etat HID non lisible (rapport de confirmation absent)'
        }
        if ($Mode -eq 'write') {
            if ($Level -lt 0 -or $Level -gt $probe.max_level) {
                Add-Error $probe 'niveau hors limites'
            } else {
                try {
                    [HidKbBacklight]::Write($device, [HidKbBacklight]::RawFor($Level, $device.Min, $device.Max))
                    $probe.applied = $true
                    $after = [HidKbBacklight]::Read($device)
                    if ($after.Ok) {
                        $probe.known = $true
                        $probe.level = [HidKbBacklight]::Normalize($after.Raw, $after.Min, $after.Max)
                        $probe.verified = ($probe.level -eq $Level)
                        if (-not $probe.verified) { Add-Error $probe 'lecture de confirmation differente' }
                    } else {
                        $probe.known = $false
                        $probe.level = $Level
                        Add-Error $probe 'commande HID envoyee ; confirmation indisponible'
                    }
                } catch {
                    $probe.known = $false
                    Add-Error $probe (Get-ErrorText $_)
                }
            }
        }
        Emit-Result $probe
    }
} catch {
    $Errors.Add('HID : ' + (Get-ErrorText $_))
}

# ---------------------------------------------------------------- Lenovo WMI

try {
    $class = Get-CimClass -Namespace 'root/WMI' -ClassName 'LENOVO_LIGHTING_METHOD' -ErrorAction SilentlyContinue
    if ($null -ne $class) {
        $probe = Copy-Result $Result
        $probe.available = $true
        $probe.source = 'lenovo-wmi'
        try {
            $instance = Get-CimInstance -Namespace 'root/WMI' -ClassName 'LENOVO_LIGHTING_METHOD' | Select-Object -First 1
            if ($null -eq $instance) { throw 'instance WMI absente' }
            $status = Invoke-CimMethod -InputObject $instance -MethodName 'Get_Lighting_Current_Status' -Arguments @{ Lighting_ID = 0 }
            $current = [int]$status.Current_Brightness_Level
            if ($current -ge 1 -and $current -le 3) {
                $probe.known = $true
                $probe.level = $current - 1
                $probe.max_level = 2
            } else {
                Add-Error $probe 'niveau WMI hors plage'
            }
            if ($Mode -eq 'write') {
                if ($Level -lt 0 -or $Level -gt 2) {
                    Add-Error $probe 'niveau hors limites'
                } else {
                    $null = Invoke-CimMethod -InputObject $instance -MethodName 'Set_Lighting_Current_Status' -Arguments @{
                        Current_Brightness_Level = $Level + 1
                        Current_State_Type       = 0
                        Lighting_ID              = 0
                    }
                    $probe.applied = $true
                    $status = Invoke-CimMethod -InputObject $instance -MethodName 'Get_Lighting_Current_Status' -Arguments @{ Lighting_ID = 0 }
                    $current = [int]$status.Current_Brightness_Level
                    if ($current -ge 1 -and $current -le 3) {
                        $probe.known = $true
                        $probe.level = $current - 1
                        $probe.verified = ($probe.level -eq $Level)
                    } else {
                        $probe.known = $false
                        $probe.level = $Level
                        Add-Error $probe 'commande WMI envoyee ; confirmation indisponible'
                    }
                }
            }
        } catch {
            Add-Error $probe (Get-ErrorText $_)
        }
        Emit-Result $probe
    }
} catch {
    $Errors.Add('Lenovo WMI : ' + (Get-ErrorText $_))
}

# ---------------------------------------------------------------- nothing found

$Result.reason = 'aucune interface de retroeclairage clavier detectee'
if ($Errors.Count -gt 0) { $Result.reason += ' (' + ($Errors -join '; ') + ')' }
Emit-Result $Result
