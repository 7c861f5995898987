// Stands in for the front-end: takes the launch token from the address, makes one read and
// one save through the web shell, so the test sees from the settings file that the page
// loaded, ran under the page's security policy and reached the operations.
const token = new URLSearchParams(location.hash.slice(1)).get('token');
const call = async (name, args) => {
  const response = await fetch(`/api/${name}`, {
    method: 'POST',
    headers: {'X-App-Token': token, 'Content-Type': 'application/json'},
    body: JSON.stringify(args),
  });
  return response.json();
};
const settings = await call('py_get_settings', []);
await call('py_save_settings', [{window_check: 'открыто', read_provider: settings.ai_provider,
                                 origin: location.origin,
                                 language: navigator.language}]);
