
# Machine inventory and state for Mirabex, printed as one line of JSON.
# Each section runs on its own: a section that fails leaves its key out and the next one runs.
$ErrorActionPreference = 'SilentlyContinue'
[Console]::OutputEncoding = [System.Text.Encoding]::UTF8
$report = [ordered]@{}

function Get-PositiveUInt32($value) {
    if ($null -eq $value) { return $null }
    $number = [int64]$value
    if ($number -gt 0 -and $number -le [uint32]::MaxValue) { return [uint32]$number }
    return $null
}

try {
    $cpu = Get-CimInstance -ClassName Win32_Processor -ErrorAction Stop | Select-Object -First 1
    $report['cpu'] = [ordered]@{
        name = ([string]$cpu.Name).Trim()
        cores = [uint32]$cpu.NumberOfCores
        threads = [uint32]$cpu.NumberOfLogicalProcessors
        max_mhz = [uint32]$cpu.MaxClockSpeed
    }
} catch {}

try {
    $processors = @(Get-CimInstance -Namespace root/cimv2 -ClassName Win32_PerfFormattedData_Counters_ProcessorInformation -ErrorAction Stop |
        Where-Object { $_.Name -ne '_Total' } |
        ForEach-Object {
            $utilization = $null
            if ($null -ne $_.PercentProcessorTime -and [double]$_.PercentProcessorTime -ge 0) { $utilization = [double]$_.PercentProcessorTime }
            $performance = $null
            if ($null -ne $_.PercentProcessorPerformance -and [double]$_.PercentProcessorPerformance -ge 0) { $performance = [double]$_.PercentProcessorPerformance }
            [ordered]@{
                name = [string]$_.Name
                utilization_percent = $utilization
                frequency_mhz = Get-PositiveUInt32 $_.ProcessorFrequency
                performance_percent = $performance
            }
        })
    if ($processors.Count -gt 0) { $report['logical_processors'] = $processors }
} catch {}

try {
    $plan = Get-CimInstance -Namespace root/cimv2/power -ClassName Win32_PowerPlan -ErrorAction Stop |
        Where-Object { $_.IsActive } | Select-Object -First 1
    if ($null -ne $plan) { $report['power_plan'] = [string]$plan.ElementName }
} catch {}

try {
    $zones = @(Get-CimInstance -Namespace root/wmi -ClassName MSAcpi_ThermalZoneTemperature -ErrorAction Stop |
        ForEach-Object {
            $celsius = ([double]$_.CurrentTemperature / 10.0) - 273.15
            [ordered]@{
                name = [string]$_.InstanceName
                celsius = [math]::Round($celsius * 10.0) / 10.0
            }
        })
    $report['thermal_zones'] = $zones
    $processorZones = @($zones | Where-Object { $_.name -match 'cpu|processor|package|core|tctl|tdie|proc' })
    if ($processorZones.Count -gt 0) { $report['processor_temperatures'] = $processorZones }
} catch {}

try {
    $static = Get-CimInstance -Namespace root/wmi -ClassName BatteryStaticData -ErrorAction Stop | Select-Object -First 1
    $full = Get-CimInstance -Namespace root/wmi -ClassName BatteryFullChargedCapacity -ErrorAction Stop | Select-Object -First 1
    $cycle = Get-CimInstance -Namespace root/wmi -ClassName BatteryCycleCount -ErrorAction Stop | Select-Object -First 1
    if ($null -ne $static -and $null -ne $full) {
        $cycles = $null
        if ($null -ne $cycle) { $cycles = [uint32]$cycle.CycleCount }
        $report['battery'] = [ordered]@{
            design_mwh = [uint64]$static.DesignedCapacity
            full_mwh = [uint64]$full.FullChargedCapacity
            cycles = $cycles
        }
    }
} catch {}

try {
    $status = Get-CimInstance -Namespace root/wmi -ClassName BatteryStatus -ErrorAction Stop | Select-Object -First 1
    if ($null -ne $status) {
        $report['battery_status'] = [ordered]@{
            power_online = [bool]$status.PowerOnline
            charging = [bool]$status.Charging
            discharging = [bool]$status.Discharging
            discharge_rate_mw = Get-PositiveUInt32 $status.DischargeRate
            charge_rate_mw = Get-PositiveUInt32 $status.ChargeRate
        }
    }
} catch {}

try {
    $entities = @(Get-CimInstance -ClassName Win32_PnPEntity -ErrorAction Stop)
    # A device without an error code is not known to be in error: only a present, non-zero code counts.
    $problems = @($entities |
        Where-Object { $null -ne $_.ConfigManagerErrorCode -and [uint32]$_.ConfigManagerErrorCode -ne 0 } |
        ForEach-Object { [ordered]@{ name = [string]$_.Name; code = [uint32]$_.ConfigManagerErrorCode } })
    $report['devices'] = [ordered]@{ total = [uint32]$entities.Count; problems = $problems }
} catch {}

try {
    $filter = @{ LogName = 'System'; Level = 1, 2; StartTime = (Get-Date).AddDays(-7) }
    $events = @(Get-WinEvent -FilterHashtable $filter -ErrorAction Stop)
    $recent = @($events | Select-Object -First 15 | ForEach-Object {
        $message = [string]$_.Message
        $end = $message.IndexOfAny([char[]]@(13, 10))
        if ($end -ge 0) { $message = $message.Substring(0, $end) }
        [ordered]@{
            time = $_.TimeCreated.ToLocalTime().ToString('yyyy-MM-dd HH:mm', [System.Globalization.CultureInfo]::InvariantCulture)
            provider = [string]$_.ProviderName
            id = [uint32]$_.Id
            message = $message
        }
    })
    $report['events'] = [ordered]@{ week_count = [uint32]$events.Count; recent = $recent }
} catch {
    if ([string]$_.FullyQualifiedErrorId -like '*NoMatchingEventsFound*') {
        $report['events'] = [ordered]@{ week_count = [uint32]0; recent = @() }
    }
}

try {
    $report['memory'] = @(Get-CimInstance -ClassName Win32_PhysicalMemory -ErrorAction Stop | ForEach-Object {
        $type = $null
        switch ([int]$_.SMBIOSMemoryType) { 24 { $type = 'DDR3' } 26 { $type = 'DDR4' } 34 { $type = 'DDR5' } }
        [ordered]@{
            manufacturer = ([string]$_.Manufacturer).Trim()
            part_number = ([string]$_.PartNumber).Trim()
            capacity_bytes = [uint64]$_.Capacity
            speed_mhz = Get-PositiveUInt32 $_.Speed
            configured_mhz = Get-PositiveUInt32 $_.ConfiguredClockSpeed
            memory_type = $type
        }
    })
} catch {}

$gpus = @()
try {
    $displayClass = 'HKLM:\SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}'
    $gpus = @(Get-ChildItem -LiteralPath $displayClass -ErrorAction SilentlyContinue | ForEach-Object {
        $values = Get-ItemProperty -LiteralPath $_.PSPath -ErrorAction SilentlyContinue
        if ($null -ne $values -and -not [string]::IsNullOrEmpty([string]$values.DriverDesc)) {
            $vram = $null
            $size = $values.'HardwareInformation.qwMemorySize'
            if ($null -ne $size -and [uint64]$size -ne 0) { $vram = [uint64]$size }
            [ordered]@{ name = ([string]$values.DriverDesc).Trim(); vram_bytes = $vram }
        }
    })
} catch {}
$report['gpus'] = $gpus

try {
    $report['disks'] = @(Get-PhysicalDisk -ErrorAction Stop | ForEach-Object {
        $disk = $_
        $wear = $null
        $temperature = $null
        $wearReason = 'usure non publiée par ce disque'
        $temperatureReason = 'température non publiée par ce disque'
        try {
            $counter = $disk | Get-StorageReliabilityCounter -ErrorAction Stop
            if ($null -ne $counter.Wear -and [int64]$counter.Wear -ge 0 -and [int64]$counter.Wear -le 100) {
                $wear = [uint32]$counter.Wear
                $wearReason = $null
            }
            if ($null -ne $counter.Temperature -and [int64]$counter.Temperature -gt 0 -and [int64]$counter.Temperature -le [int32]::MaxValue) {
                $temperature = [int32]$counter.Temperature
                $temperatureReason = $null
            }
        } catch {
            $wearReason = 'compteurs de fiabilité illisibles : ' + $_.Exception.Message
            $temperatureReason = $wearReason
        }
        [ordered]@{
            model = ([string]$disk.FriendlyName).Trim()
            size_bytes = [uint64]$disk.Size
            media = [string]$disk.MediaType
            wear_percent = $wear
            temperature_celsius = $temperature
            wear_reason = $wearReason
            temperature_reason = $temperatureReason
        }
    })
} catch {}

try {
    $board = Get-CimInstance -ClassName Win32_BaseBoard -ErrorAction Stop | Select-Object -First 1
    $report['baseboard'] = [ordered]@{
        manufacturer = ([string]$board.Manufacturer).Trim()
        product = ([string]$board.Product).Trim()
    }
} catch {}

ConvertTo-Json -InputObject $report -Depth 6 -Compress
