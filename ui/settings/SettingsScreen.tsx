import { useCallback, useEffect, useRef, useState } from 'react';
import { Loader2, Save } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import { readFileAsDataUrl } from '../shared/helpers/readFileAsDataUrl';
import { isAdminRole } from '../shared/helpers/roles';
import { useIsMobile } from '../shared/helpers/useIsMobile';
import { toPngDataUrl } from '../shared/helpers/toPngDataUrl';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { useCompanyStore } from '../shared/stores/useCompanyStore';
import { takeSettingsTab } from '../shared/stores/useNavigationStore';
import { applyThemePreset } from '../shared/theme/themePresets';
import { ErrorBanner } from '../shared/ui/form';
import { Toast } from '../shared/ui/Toast';
import { BackupTab } from './BackupTab';
import { BillingTab } from './BillingTab';
import { CompanyTab } from './CompanyTab';
import type { AuditLogRow, BackupInfo, SettingsMap, User } from '../shared/api/records';
import { LogsTab } from './LogsTab';
import { NetworkTab } from './NetworkTab';
import { changedSettings, SETTINGS_REGION_PRESETS } from './options';
import { StaffTab, type StaffFormValues } from './StaffTab';

const LOGO_LIMIT_BYTES = 200 * 1024;
const SUCCESS_SHOWN_MS = 3000;

const TABS = [
  { id: 'company', labelKey: 'settings.tab_company', adminOnly: false },
  { id: 'billing', labelKey: 'settings.tab_billing', adminOnly: false },
  { id: 'staff', labelKey: 'settings.tab_staff', adminOnly: true },
  { id: 'backup', labelKey: 'settings.tab_backup', adminOnly: true },
  { id: 'logs', labelKey: 'settings.tab_logs', adminOnly: true },
  { id: 'network', labelKey: 'settings.tab_network', adminOnly: true },
];


/** The shop's configuration: company, billing, staff and logs (and later backup and network) tabs. */
export function SettingsScreen() {
  const t = useLanguageStore((s) => s.t);
  const isAdmin = useAuthStore((s) => isAdminRole(s.user?.role));
  const savedSymbol = useCompanyStore((s) => s.currencySymbol) || 'AED';
  const wide = !useIsMobile(1024);

  const [activeTab, setActiveTab] = useState(() => takeSettingsTab() ?? 'company');
  const [map, setMap] = useState<SettingsMap>({});
  const loadedMap = useRef<SettingsMap>({});
  const [users, setUsers] = useState<User[]>([]);
  const [auditEntries, setAuditEntries] = useState<AuditLogRow[]>([]);
  const [backups, setBackups] = useState<BackupInfo[]>([]);
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const [invalid, setInvalid] = useState<Record<string, string>>({});
  const [serverRunning, setServerRunning] = useState(false);
  const successTimer = useRef<number | undefined>(undefined);

  const loadSettingsData = useCallback(async () => {
    setLoading(true);
    setError(null);
    // Reloaded fields show stored values: no refusal outlives the reload.
    setInvalid({});
    const [settings, userList, backupList, running, audit, serverFailure] = await Promise.allSettled([
      callCommand('get_settings'),
      callCommand('list_users'),
      callCommand('list_backups'),
      // The network tab takes this answer once it exists.
      callCommand('get_network_server_status'),
      callCommand('list_audit_logs', { limit: 100, offset: 0 }),
      callCommand('get_network_server_failure'),
    ]);
    if (settings.status === 'fulfilled') {
      loadedMap.current = settings.value;
      setMap(settings.value);
    }
    if (userList.status === 'fulfilled') setUsers(userList.value);
    setBackups(backupList.status === 'fulfilled' ? backupList.value : []);
    if (audit.status === 'fulfilled') setAuditEntries(audit.value);
    if (running.status === 'fulfilled') setServerRunning(Boolean(running.value));
    // A server that could not start (at launch, on a port another program
    // holds) says why until it is started or stopped again.
    if (serverFailure.status === 'fulfilled' && serverFailure.value) setError(serverFailure.value);
    setLoading(false);
  }, []);

  useEffect(() => {
    loadSettingsData();
    return () => window.clearTimeout(successTimer.current);
  }, [loadSettingsData]);

  const setFields = (values: SettingsMap) => {
    setMap((m) => ({ ...m, ...values }));
    setInvalid((current) => {
      const next = { ...current };
      for (const key of Object.keys(values)) delete next[key];
      return next;
    });
  };
  const setField = (key: string, value: string) => setFields({ [key]: value });

  /** A field's refusal, or null when it ends (the field is hidden). */
  const setRefusal = useCallback((key: string, message: string | null) => {
    setInvalid((current) => {
      if (message !== null) return { ...current, [key]: message };
      if (!(key in current)) return current;
      const next = { ...current };
      delete next[key];
      return next;
    });
  }, []);

  const chooseRegion = (region: string) => {
    const preset = SETTINGS_REGION_PRESETS.find((p) => p.value === region);
    setFields({ region, ...(preset?.writes ?? {}) });
  };

  const chooseTheme = (id: string) => {
    setField('theme_preset', id);
    applyThemePreset(id);
  };

  const flashSuccess = (text: string | null) => {
    setSuccess(text);
    window.clearTimeout(successTimer.current);
    if (text) successTimer.current = window.setTimeout(() => setSuccess(null), SUCCESS_SHOWN_MS);
  };

  const saveSettings = async () => {
    setSaving(true);
    setError(null);
    setSuccess(null);
    const refusal = Object.values(invalid)[0];
    if (refusal) {
      setError(refusal);
      setSaving(false);
      return;
    }
    try {
      // Only the keys edited here: values written meanwhile by others (backup
      // dates, cloud-drive state, another terminal) are left as they are.
      const changed = changedSettings(loadedMap.current, map);
      if (Object.keys(changed).length > 0) await callCommand('update_settings', { settings: changed });
      loadedMap.current = { ...loadedMap.current, ...changed };
      await useCompanyStore.getState().loadCompany();
      flashSuccess('Settings updated successfully!');
    } catch (e) {
      setError(errorText(e));
    }
    setSaving(false);
  };

  const storeLogo = async (dataUrl: string, done: string) => {
    await callCommand('save_company_logo', { base64Data: dataUrl });
    loadedMap.current = { ...loadedMap.current, company_logo: dataUrl };
    setMap((m) => ({ ...m, company_logo: dataUrl }));
    await useCompanyStore.getState().setLogo(dataUrl);
    setSuccess(done);
  };

  const uploadLogo = async (file: File | undefined) => {
    if (!file) return;
    if (file.size > LOGO_LIMIT_BYTES) return setError('Logo file must be smaller than 200KB.');
    if (!file.type.startsWith('image/')) return setError('Only image files are accepted (PNG, JPG, SVG).');
    try {
      const png = await toPngDataUrl(await readFileAsDataUrl(file));
      await storeLogo(png, 'Logo uploaded successfully!');
    } catch (e) {
      setError(errorText(e));
    }
  };

  const removeLogo = async () => {
    try {
      await storeLogo('', 'Logo removed successfully!');
    } catch (e) {
      setError(errorText(e));
    }
  };

  const saveStaffAccount = async (edited: User | null, v: StaffFormValues): Promise<boolean> => {
    setError(null);
    try {
      if (edited) {
        const isActive = edited.is_system ? edited.is_active : v.is_active;
        await callCommand('update_user', {
          id: edited.id,
          name: v.name,
          mobile: v.mobile || null,
          email: v.email || null,
          role: v.role,
          isActive,
        });
      } else {
        if (!v.password) {
          setError('Password is required for new accounts');
          return false;
        }
        await callCommand('create_user', {
          name: v.name,
          username: v.username,
          passwordCleartext: v.password,
          mobile: v.mobile || null,
          email: v.email || null,
          role: v.role,
        });
      }
    } catch (e) {
      setError(errorText(e));
      return false;
    }
    setSuccess('Staff account saved successfully');
    try {
      setUsers(await callCommand('list_users'));
    } catch (e) {
      setError(errorText(e));
    }
    return true;
  };

  const resetStaffPassword = async (user: User, password: string): Promise<boolean> => {
    try {
      await callCommand('change_user_password', { id: user.id, newPasswordCleartext: password });
      setSuccess(`Password reset successfully for ${user.name}`);
      return true;
    } catch (e) {
      setError(errorText(e));
      return false;
    }
  };

  if (loading) return <p className="text-sm text-ink-soft">Loading configuration...</p>;

  const tabs = TABS.filter((tab) => isAdmin || !tab.adminOnly);
  // The backup tab's schedule is saved with the same button.
  const showSave = activeTab === 'company' || activeTab === 'billing' || activeTab === 'backup';

  let content = null;
  if (activeTab === 'company') {
    content = (
      <CompanyTab
        map={map}
        setField={setField}
        chooseRegion={chooseRegion}
        chooseCurrency={(value) => setFields({ currency_symbol: value, currency_code: value })}
        chooseTheme={chooseTheme}
        uploadLogo={uploadLogo}
        removeLogo={removeLogo}
      />
    );
  } else if (activeTab === 'billing') {
    content = (
      <BillingTab
        map={map}
        setField={setField}
        onInvalid={setRefusal}
        invalid={invalid}
        savedSymbol={savedSymbol}
      />
    );
  } else if (isAdmin && activeTab === 'staff') {
    content = <StaffTab users={users} saveAccount={saveStaffAccount} resetPassword={resetStaffPassword} />;
  } else if (isAdmin && activeTab === 'logs') {
    content = <LogsTab entries={auditEntries} />;
  } else if (isAdmin && activeTab === 'backup') {
    content = (
      <BackupTab
        map={map}
        setField={setField}
        backups={backups}
        setBackups={setBackups}
        replaceSettings={(fresh) => {
          loadedMap.current = fresh;
          setMap(fresh);
        }}
        reloadScreen={loadSettingsData}
        showError={setError}
        showSuccess={setSuccess}
      />
    );
  } else if (isAdmin && activeTab === 'network') {
    content = (
      <NetworkTab
        stored={loadedMap.current}
        running={serverRunning}
        setRunning={setServerRunning}
        saving={saving}
        setSaving={setSaving}
        showError={setError}
        showSuccess={flashSuccess}
        onSaved={(values) => {
          loadedMap.current = { ...loadedMap.current, ...values };
          setMap((m) => ({ ...m, ...values }));
        }}
      />
    );
  } else {
    content = (
      <h2 data-testid="tab-title" className="text-sm font-bold text-ink">
        {t(TABS.find((tab) => tab.id === activeTab)!.labelKey)}
      </h2>
    );
  }

  return (
    <div className="space-y-4" data-testid="settings-screen">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-xl font-bold text-ink">{t('settings.title')}</h1>
          <p className="text-xs text-ink-soft">{t('settings.subtitle')}</p>
        </div>
        {showSave && (
          <button
            type="button"
            data-testid="save-settings"
            onClick={saveSettings}
            disabled={saving}
            className="flex items-center gap-2 rounded-md bg-brand px-4 py-2 text-sm font-semibold text-white hover:bg-brand-dark disabled:opacity-60"
          >
            {saving ? <Loader2 size={16} className="animate-spin" /> : <Save size={16} />}
            {saving ? t('common.saving') : t('common.save_changes')}
          </button>
        )}
      </div>

      <ErrorBanner text={error} />
      <Toast text={success} />

      <div className={wide ? 'flex gap-5' : 'space-y-4'}>
        {wide ? (
          <nav className="flex w-52 shrink-0 flex-col gap-1" data-testid="settings-tabs">
            {tabs.map((tab) => (
              <button
                key={tab.id}
                type="button"
                data-tab={tab.id}
                onClick={() => setActiveTab(tab.id)}
                className={`rounded-md px-3 py-2 text-start text-sm ${activeTab === tab.id ? 'bg-brand-light font-semibold text-brand' : 'text-ink-soft hover:bg-white'}`}
              >
                {t(tab.labelKey)}
              </button>
            ))}
          </nav>
        ) : (
          <label className="block">
            <span className="mb-1 block text-xs font-semibold text-ink-soft">Settings Tab</span>
            <select
              data-testid="settings-tabs"
              value={activeTab}
              onChange={(e) => setActiveTab(e.target.value)}
              className="w-full rounded-md border border-line bg-white px-3 py-2 text-sm"
            >
              {tabs.map((tab) => (
                <option key={tab.id} value={tab.id}>
                  {t(tab.labelKey)}
                </option>
              ))}
            </select>
          </label>
        )}
        <div className="min-w-0 flex-1">{content}</div>
      </div>
    </div>
  );
}
