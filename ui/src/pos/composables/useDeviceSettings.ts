// The device settings of the sale screen: read at start and when the connection comes back, and
// read again, with the printer list, before the dialog opens, so it opens on what is stored now.
import { ref, shallowRef } from 'vue'
import { keepWhatLoaded, loadDeviceSettings, type DeviceSettingsData } from '../deviceSettings'

export function useDeviceSettings(showDialog: () => void) {
  const data = shallowRef<DeviceSettingsData | null>(null)
  const opening = ref(false)

  async function read(withPrinters: boolean): Promise<void> {
    data.value = keepWhatLoaded(data.value, await loadDeviceSettings(withPrinters))
  }

  /** At start and on the online event: the settings and the ports, not the printer list. */
  const load = () => read(false)

  async function openDeviceSettings(): Promise<void> {
    if (opening.value) return
    opening.value = true
    try {
      await read(true)
      showDialog()
    } finally {
      opening.value = false
    }
  }

  return { data, opening, load, openDeviceSettings }
}

export type DeviceSettings = ReturnType<typeof useDeviceSettings>
