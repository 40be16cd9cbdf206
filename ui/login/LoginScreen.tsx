import { useState, type FormEvent } from 'react';
import { Store } from 'lucide-react';
import { LanguageSwitcher } from '../shared/i18n/LanguageSwitcher';
import { serverText } from '../shared/i18n/serverTexts';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { useCompanyStore } from '../shared/stores/useCompanyStore';
import { ErrorBanner, InputField, primaryButtonClass } from '../shared/ui/form';


/** Sign-in for every account once the set-up is done. */
export function LoginScreen() {
  const t = useLanguageStore((s) => s.t);
  const name = useCompanyStore((s) => s.name);
  const logo = useCompanyStore((s) => s.logoDataUrl);
  const { error, isLoading, login, clearError } = useAuthStore();
  const [username, setUsername] = useState('admin');
  const [password, setPassword] = useState('');
  const [message, setMessage] = useState('');

  const submitLogin = async (e: FormEvent) => {
    e.preventDefault();
    clearError();
    setMessage('');
    if (!username.trim() || !password.trim()) {
      setMessage('Please enter both username and password');
      return;
    }
    await login(username, password);
  };

  const banner = message || (error && serverText(error, t));
  return (
    <div className="relative" data-testid="login-screen">
      <div className="mb-3 flex justify-end">
        <LanguageSwitcher variant="pill" />
      </div>
      <form onSubmit={submitLogin} className="space-y-4 rounded-xl border border-line bg-white p-6 shadow-sm">
        <div className="flex flex-col items-center text-center">
          <div className="flex h-16 w-16 items-center justify-center rounded-xl border border-line bg-white">
            {logo ? <img src={logo} alt="" className="h-12 w-12 object-contain" /> : <Store size={32} className="text-brand" />}
          </div>
          <div className="mt-3 text-lg font-bold text-ink">{name || 'My Laundry'}</div>
          <div className="text-sm text-ink-soft">{t('auth.welcome')}</div>
        </div>
        <ErrorBanner text={banner} />
        <InputField caps label={t('setup.admin_username')} name="username" value={username} onChange={setUsername} required placeholder="admin" />
        <InputField caps label={t('setup.password')} name="password" value={password} onChange={setPassword} type="password" required placeholder="******" />
        <button
          type="submit"
          disabled={isLoading}
          className={`${primaryButtonClass} w-full`}
        >
          {isLoading ? t('common.loading') : t('auth.login_btn')}
        </button>
        <p className="text-center text-[10px] font-semibold tracking-widest text-ink-faint">SECURED OFFLINE TERMINAL</p>
      </form>
    </div>
  );
}
